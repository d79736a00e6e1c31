#pragma once

// The fault sweep: each user action that reads or writes a data file, run
// afresh once for every call it makes on each data file, with that call
// failing as a real fault would (an I/O error, a full disk, another
// program's lock held past the wait, a failed sync).

#include "support/harness.h"
#include "support/tedoraharness.h"

#include "platform/ui/windowregistry.h"

#include <QDir>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// One fresh run of an action: its own program folder and fixture, the
// windows opened and brought to where the click is made.
class Scene
{
public:
    virtual ~Scene() = default;
    virtual QString folder() const = 0;
    virtual ScriptedMessages& messages() = 0;
    // The pages printed so far (none for a program that does not print).
    virtual QVector<CapturingPrinter::Page> pages() { return {}; }
    virtual void clearPages() {}
    // Stores the fixture, opens the windows and types what the user types
    // before the click; false (after a failed expectation) when it could not.
    virtual bool prepare() = 0;
    // The click, with the answers to its questions queued.
    virtual void act() = 0;
};

// A scene of one of the tests' programs (TestProgram or TedoraProgram):
// `w` is the window the click is made in.
template <class Program> class SceneOf : public Scene
{
public:
    using Prepare = std::function<bool(SceneOf&)>;
    using Act = std::function<void(SceneOf&)>;
    SceneOf(Prepare prepare, Act act) : prepare_(std::move(prepare)), act_(std::move(act)) {}

    QString folder() const override { return p.folder(); }
    ScriptedMessages& messages() override { return p.messages(); }
    QVector<CapturingPrinter::Page> pages() override
    {
        if constexpr (std::is_same_v<Program, TestProgram>)
            return p.printer().pages();
        return {};
    }
    void clearPages() override
    {
        if constexpr (std::is_same_v<Program, TestProgram>)
            p.printer().clear();
    }
    bool prepare() override { return prepare_(*this); }
    void act() override { act_(*this); }

    // The open window by its design name.
    QWidget* find(const QString& name) { return p.state().windows().find(name); }
    QString path(const QString& file) const { return QDir(p.folder()).filePath(file); }

    Program p;
    QWidget* w = nullptr;

private:
    Prepare prepare_;
    Act act_;
};
using FiscoraScene = SceneOf<TestProgram>;
using TedoraScene = SceneOf<TedoraProgram>;

struct SweepAction {
    const char* name; // window_action
    std::function<std::unique_ptr<Scene>()> make;
};
inline void PrintTo(const SweepAction& a, std::ostream* os)
{
    *os << a.name;
}

inline SweepAction fiscoraAction(const char* name, FiscoraScene::Prepare prepare, FiscoraScene::Act act)
{
    return {name, [prepare, act] { return std::make_unique<FiscoraScene>(prepare, act); }};
}
inline SweepAction tedoraAction(const char* name, TedoraScene::Prepare prepare, TedoraScene::Act act)
{
    return {name, [prepare, act] { return std::make_unique<TedoraScene>(prepare, act); }};
}

// Clicks `button` of the scene's window with `yes` queued `answers` times
// for its questions.
template <class S> void clickWithAnswers(S& s, const QString& button, int answers = 1, bool yes = true)
{
    for (int i = 0; i < answers; ++i)
        s.p.messages().answer(yes);
    click(s.w, button);
    settle();
}

// The actions, by the folder of the windows' code.
std::vector<SweepAction> registerActions();
std::vector<SweepAction> reportActions();
std::vector<SweepAction> reportRecordActions();
std::vector<SweepAction> repairActions();
std::vector<SweepAction> invoiceActions();
std::vector<SweepAction> listActions();
std::vector<SweepAction> tedoraActions();
