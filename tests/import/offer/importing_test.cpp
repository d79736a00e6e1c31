// An import through the offer at a program's start: the old program's data
// brought over whole, or a cancel midway that changes nothing.
#include "import/offer/started.h"
#include "import/oldprogram.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>

namespace
{

class OfferedImport : public EngineTest
{
};

// The old program's folder of fixture `kind` ("plain") for `program`,
// copied, so the test sees what the import does to it.
class OldFolder
{
public:
    OldFolder(const QString& kind, Program program)
    {
        const QDir from(oldFolder(kind, program == Program::Fiscora ? "fiscora" : "tedora"));
        for (const QString& name : from.entryList(QDir::Files))
            EXPECT_TRUE(QFile::copy(from.filePath(name), dir_.filePath(name))) << name.toStdString();
        bytes_ = folderBytes(dir_.path());
    }
    QString path() const { return dir_.path(); }
    // The old files are only read.
    bool unchanged() const { return folderBytes(dir_.path()) == bytes_; }

private:
    QTemporaryDir dir_;
    QHash<QString, QByteArray> bytes_;
};

// Clicks "Отказ" of the import's progress bar the first time the bar shows
// it has come part of the way.
class CancelMidway : public QObject
{
public:
    CancelMidway() { qApp->installEventFilter(this); }
    ~CancelMidway() override { qApp->removeEventFilter(this); }
    bool clicked() const { return clicked_; }
    int at() const { return at_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QProgressDialog*>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->objectName() == "ImportProgress" && !bar_) {
            bar_ = dialog->findChild<QProgressBar*>();
            QObject::connect(bar_, &QProgressBar::valueChanged, this, [this, dialog](int value) {
                if (clicked_ || value <= bar_->minimum() || value >= bar_->maximum())
                    return;
                clicked_ = true;
                at_ = value;
                dialog->findChild<QPushButton*>()->click();
            });
        }
        return false;
    }

private:
    QProgressBar* bar_ = nullptr;
    bool clicked_ = false;
    int at_ = 0;
};

oldimport::ImportResult resultOf(bool changed, oldimport::Failure::Kind failure)
{
    oldimport::ImportResult r;
    r.changed = changed;
    r.failure.kind = failure;
    return r;
}

} // namespace
// Taken, the offer brings the old folder's data over whole: the report ends
// with its final line (Fiscora's with the reminder of the firm's data), the
// old files are as they were, the main window shows the last contract and
// its counters count the imported contracts and dossier lines, and the next
// start asks nothing.
TEST_P(OfferedImport, BringsTheOldDataOverAndTheMainWindowShowsThem)
{
    const QJsonObject expected = oldJson("plain", "expected.json");
    {
        Started p(Program::Fiscora);
        OldFolder old("plain", Program::Fiscora);
        p.messages().answer(true);
        p.messages().answerFolder(old.path());
        p.offer();
        ASSERT_EQ(p.messages().shown().size(), 2) << p.messages().shown().join("|").toStdString();
        const QString report = p.messages().shown()[1];
        EXPECT_TRUE(report.contains(
            oldimport::finalLine(resultOf(true, oldimport::Failure::None), oldimport::Language::Bulgarian)))
            << report.toStdString();
        EXPECT_EQ(report.count(kReportReminder), 1) << report.toStdString();
        EXPECT_TRUE(old.unchanged());

        // Every row of each table came over.
        const struct {
            const char* expected;
            const char* file;
            const char* table;
        } tables[] = {
            {"fiscora/base_kasi.mdb/Kasi_all", "base_kasi.db", "Kasi_all"},
            {"fiscora/base_kasi.mdb/Serv_Tbl", "base_kasi.db", "Serv_Tbl"},
            {"fiscora/base_kasi.mdb/facturi", "base_kasi.db", "facturi"},
            {"fiscora/maint.mdb/facturi", "maint.db", "facturi"},
            {"fiscora/sets.mdb/dosie", "sets.db", "dosie"},
            {"fiscora/term.mdb/tdd_spr", "term.db", "tdd_spr"},
        };
        for (const auto& t : tables)
            EXPECT_EQ(
                p.sql(t.file, QStringLiteral("SELECT count(*) FROM ") + t.table).value(0).value(0).toInt(),
                expected[t.expected].toArray().size())
                << t.expected;

        // The last contract, with the contracts of its device and its client
        // and its dossier lines counted.
        const QJsonArray contracts = expected["fiscora/base_kasi.mdb/Kasi_all"].toArray();
        const QJsonObject last = contracts.last().toObject();
        auto same = [](const QJsonValue& a, const QJsonValue& b) {
            return a.toString().trimmed() == b.toString().trimmed();
        };
        int devices = 0, clients = 0, repairs = 0;
        for (const QJsonValue& c : contracts) {
            devices += same(c["Number_EKA"], last["Number_EKA"]);
            clients += same(c["Dan_Number"], last["Dan_Number"]);
        }
        for (const QJsonValue& d : expected["fiscora/sets.mdb/dosie"].toArray())
            repairs += d["dognmbr"].toString().trimmed() == QString::number(last["Number"].toInt());
        EXPECT_EQ(control<QLabel>(p.main(), "Number")->text(), QString::number(last["Number"].toInt()));
        EXPECT_EQ(text(p.main(), "Number_EKA"), last["Number_EKA"].toString());
        EXPECT_EQ(control<QLabel>(p.main(), "Label23")->text(),
                  "Брой Договори на ФУ : " + QString::number(devices));
        EXPECT_EQ(control<QLabel>(p.main(), "Label22")->text(),
                  "Брой ремонти за Договора : " + QString::number(repairs));
        EXPECT_EQ(control<QLabel>(p.main(), "Label25")->text(),
                  "Брой ФУ на тази фирма : " + QString::number(clients));

        // The contract with the most dossier lines shows them all counted.
        QHash<QString, int> lines;
        for (const QJsonValue& d : expected["fiscora/sets.mdb/dosie"].toArray())
            ++lines[d["dognmbr"].toString().trimmed()];
        QString busiest;
        for (auto it = lines.cbegin(); it != lines.cend(); ++it)
            if (busiest.isEmpty() || it.value() > lines[busiest])
                busiest = it.key();
        ASSERT_GT(lines[busiest], 1);
        setText(p.main(), "Search_dg", busiest);
        click(p.main(), "Search_dog");
        EXPECT_EQ(control<QLabel>(p.main(), "Number")->text(), busiest);
        EXPECT_EQ(control<QLabel>(p.main(), "Label22")->text(),
                  "Брой ремонти за Договора : " + QString::number(lines[busiest]));

        p.messages().clear();
        p.offer(); // the data hold contracts now: a question fails the test
        EXPECT_TRUE(p.messages().shown().isEmpty());
    }
    // Tedora: the firm record comes over and its window shows it; no reminder.
    Started p(Program::Tedora);
    OldFolder old("plain", Program::Tedora);
    p.messages().answer(true);
    p.messages().answerFolder(old.path());
    p.offer();
    ASSERT_EQ(p.messages().shown().size(), 2) << p.messages().shown().join("|").toStdString();
    EXPECT_FALSE(p.messages().shown()[1].contains(kReportReminder));
    EXPECT_EQ(p.mainRows(), expected["tedora/free.mdb/tdd_spr"].toArray().size());
    const QJsonObject firm = expected["tedora/free.mdb/serv"].toArray().last().toObject();
    EXPECT_EQ(text(p.main(), "Ime_Firma"), firm["Ime_Firma"].toString());
    EXPECT_EQ(text(p.main(), "Dan_Number"), firm["Dan_Number"].toString());
    EXPECT_EQ(p.state().firm.FirmName, firm["Ime_Firma"].toString());
    EXPECT_TRUE(old.unchanged());
}

// "Отказ" on the bar midway stops the import: the report says nothing was
// changed, the data are as they were (on files, every data file's bytes),
// the main window reads them again, and the next start offers again.
TEST_P(OfferedImport, ACancelMidwayChangesNothing)
{
    Started p(Program::Fiscora);
    OldFolder old("plain", Program::Fiscora);
    const QHash<QString, QByteArray> before = folderBytes(p.folder());
    p.messages().answer(true);
    p.messages().answerFolder(old.path());
    {
        CancelMidway cancel;
        p.offer();
        ASSERT_TRUE(cancel.clicked()) << "the bar never stood midway";
    }
    ASSERT_EQ(p.messages().shown().size(), 2) << p.messages().shown().join("|").toStdString();
    EXPECT_TRUE(p.messages().shown()[1].contains(
        oldimport::finalLine(resultOf(false, oldimport::Failure::Cancelled), oldimport::Language::Bulgarian)))
        << p.messages().shown()[1].toStdString();
    if (description(engine()).inFiles) {
        EXPECT_TRUE(folderBytes(p.folder()) == before) << "a data file changed";
    }
    for (const auto& [file, table] : {std::pair{"base_kasi.db", "Kasi_all"},
                                      {"base_kasi.db", "Serv_Tbl"},
                                      {"maint.db", "facturi"},
                                      {"sets.db", "dosie"},
                                      {"term.db", "tdd_spr"}})
        EXPECT_EQ(p.sql(file, QStringLiteral("SELECT count(*) FROM ") + table).value(0).value(0).toInt(), 0)
            << table;
    EXPECT_TRUE(old.unchanged());
    // The main window works on the data again: a new contract is stored.
    click(p.main(), "AddNew");
    EXPECT_EQ(p.mainRows(), 1);
    EXPECT_EQ(text(p.main(), "Number"), "1");
}

FZ_ON_BOTH_ENGINES(OfferedImport);
