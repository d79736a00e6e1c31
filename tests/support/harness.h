#pragma once

#include "support/testbase.h"
#include "platform/db/database.h"
#include "platform/print/printer.h"
#include "platform/ui/clock.h"
#include "platform/ui/workingwindow.h"
#include "register/fiscorastate.h"

#include <QHash>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>

#include <memory>

// Keeps every printed page with its field texts by name.
class CapturingPrinter : public Printer
{
public:
    struct Page {
        QString document;
        PageModel page;
        int job = 0; // pages of one print job share it
        QString field(const QString& name) const { return page.field(name); }
    };
    bool printPage(const QString& documentName, const PageModel& page, QString* error) override;
    void startDocument(const QString& documentName) override;
    bool endDocument(QString* error) override;
    const QVector<Page>& pages() const { return pages_; }
    void clear() { pages_.clear(); }
    // Writes every captured page into one PDF, for a look.
    bool writePdf(const QString& path) const;

private:
    QVector<Page> pages_;
    int jobs_ = 0;
    bool inDocument_ = false;
};

// A fresh program folder with ready-made empty database files (or, under an
// EngineTest on the server, naming a fresh database), Fiscora's state with
// scripted messages, a fixed clock (today 12.12.2026, 10:00:00)
// and a capturing printer, and every window and template registered.
class TestProgram
{
public:
    TestProgram();
    // The same on an existing program folder, which is left as it is when the
    // program goes (a second copy of Fiscora on another copy's folder).
    explicit TestProgram(const QString& folder);
    ~TestProgram();

    QString folder() const;
    // The engine that keeps the program's data: the test's (engine.h).
    Engine engine() const { return engine_; }
    // How the program's texts name a data file of the folder (testbase.h).
    QString dataName(const QString& file) const { return description(engine_).dataName(file); }
    // The field that keeps the rows of a table without an autonumber key in
    // table order, for a test's SQL (testbase.h).
    QString rowOrder() const { return description(engine_).rowOrder(QString()); }
    FiscoraState& state() { return *state_; }
    ScriptedMessages& messages() { return messages_; }
    Clock& clock() { return clock_; }
    CapturingPrinter& printer() { return printer_; }

    // Opens a window by its design name as its button would (open or raise).
    WorkingWindow* open(const QString& name);
    template <class T> T* open(const QString& name) { return qobject_cast<T*>(open(name)); }

    // Runs a statement on a database file of the folder ("base_kasi.db"; on
    // the server its schema); returns the rows of a SELECT. Fails the test on an SQL error.
    QVector<QVector<QVariant>> sql(const QString& file, const QString& statement);

private:
    void start(const QString& folder);

    std::unique_ptr<QTemporaryDir> ownFolder_; // none on an existing folder
    QString folder_;
    Engine engine_ = testEngine();
    QString database_; // the server's database of a fresh folder on the server
    ScriptedMessages messages_;
    Clock clock_;
    CapturingPrinter printer_;
    std::unique_ptr<FiscoraState> state_;
};

// Adds a contract to base_kasi.db, numbered `number` (0: the next number),
// with the fields the SQL `assignments` set ("Ime_Firma = 'Алфа', yn2 = 1";
// none when empty); answers its number.
int addContract(TestProgram& p, const QString& assignments, int number = 0);

// The expired-contracts browser as the reports panel opens it for the
// contracts expired in 2005; nullptr when it did not open.
QWidget* openExpiredBrowser(TestProgram& p);

// A report record of contract `contract` as the stores leave it, every field
// filled to its width, its firm `firm` telling it apart; logged on 05.03.2024.
QHash<QString, QString> storedReportRecord(const QString& contract, const QString& firm);
// Appends that record to term.db with `changes` made to it.
void addReportRecord(TestProgram& p, const QString& contract, const QString& firm,
                     const QHash<QString, QString>& changes = {});
