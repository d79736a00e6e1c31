#include "recordwindows/recordwindows.h"
#include "support/harness.h"
#include "support/tedoraharness.h"

#include "common/reportboxes.h"
#include "common/reportlayout.h"
#include "generator/reportlines.h"
#include "generator/tedorastate.h"
#include "platform/ui/windowregistry.h"

#include <QRadioButton>

#include <type_traits>

namespace
{

// The boxes of report record i as a user fills them: "Фирма i" tells the
// records apart, the manager "Старо i" is what the save rewrites; contract 1,
// logged on 05.03.2004.
class ReportBoxes
{
public:
    explicit ReportBoxes(int i)
    {
        QHash<QString, QString> typed;
        for (const auto& [box, text] : reportBoxTexts(i, QStringLiteral("05.03.2004")))
            typed.insert(box, text);
        for (const ReportRecordField& f : reportRecordLayout())
            if (!f.box.isEmpty() && !boxes_.findChild<QLineEdit*>(f.box)) {
                auto* box = new QLineEdit(typed.value(f.box), &boxes_);
                box->setObjectName(f.box);
            }
        for (const char* name : {"Option1", "Option2", "Option3"})
            (new QRadioButton(&boxes_))->setObjectName(QString::fromLatin1(name));
        boxes_.findChild<QRadioButton*>("Option1")->setChecked(true);
    }

    // Fiscora's term.db row, field by field, as its save stores the boxes.
    QString fiscoraInsert() const
    {
        QStringList fields, values;
        for (const ReportRecordField& f : reportRecordLayout()) {
            fields << f.field;
            values << quoted(reportFieldFromBoxes(f, &boxes_, ReportProgram::Fiscora));
        }
        return "INSERT INTO tdd_spr (" + fields.join(',') + ") VALUES (" + values.join(',') + ")";
    }
    // Tedora's free.db row: the eleven lines and the log date.
    QString tedoraInsert() const
    {
        QStringList values = tedora::buildReportLines(&boxes_) << tedora::buildReportLogDate(&boxes_);
        for (QString& v : values)
            v = quoted(v);
        return "INSERT INTO tdd_spr (" + tedora::reportLineFields().join(',') + ") VALUES (" + values.join(',') +
               ")";
    }

private:
    QWidget boxes_;
};

// The parts the four report windows share: records 1 to 4 told apart by the
// firm, the manager's box saved; saves and deletes ask first.
template <class Program> class ReportWindowCase : public RecordWindowOf<Program>
{
public:
    using RecordWindowOf<Program>::RecordWindowOf;

    int shown() override
    {
        return text(this->w_, "firma").trimmed().remove(QStringLiteral("Фирма ")).toInt();
    }
    std::vector<RecordWindow::Step> steps() override
    {
        std::vector<RecordWindow::Step> all;
        for (const char* button : {"Next", "Prev", "First", "Last"})
            all.push_back({QString::fromLatin1(button), [this, button] { click(this->w_, button); }});
        return all;
    }
    void save(const QString& text) override
    {
        setText(this->w_, "mol1", text);
        clickAnswering(this->p_.messages(), this->w_, "Update", true);
    }
    bool deleteShown() override
    {
        clickAnswering(this->p_.messages(), this->w_, "deleter", true);
        return true;
    }
    // The manager of the record as stored.
    std::optional<QString> stored(int record) override
    {
        const QString manager = std::is_same_v<Program, TestProgram>
                                    ? QStringLiteral("rtrim(uprav)")
                                    : QStringLiteral("rtrim(substr(id2, %1, 50))")
                                          .arg(reportRecordField("uprav").position);
        return this->storedText("tdd_spr", manager, "tdd_id", record);
    }
    // The manager of the record, padded to its width as the stores leave it.
    void storeElsewhere(int record, const QString& text) override
    {
        const ReportRecordField& manager = reportRecordField("uprav");
        const QString padded = quoted(text.leftJustified(manager.width, u' '));
        const QString value = std::is_same_v<Program, TestProgram>
                                  ? padded
                                  : QStringLiteral("substr(id2, 1, %1) || %2 || substr(id2, %3)")
                                        .arg(manager.position - 1)
                                        .arg(padded)
                                        .arg(manager.position + manager.width);
        this->p_.sql(this->file_, QStringLiteral("UPDATE tdd_spr SET %1 = %2 WHERE tdd_id = %3")
                                      .arg(std::is_same_v<Program, TestProgram> ? QStringLiteral("uprav")
                                                                                : QStringLiteral("id2"),
                                           value)
                                      .arg(record));
    }

protected:
    // Stores records 1 to 4 the program's way.
    void storeFour()
    {
        for (int i = 1; i <= 4; ++i) {
            const ReportBoxes boxes(i);
            this->p_.sql(this->file_, std::is_same_v<Program, TestProgram> ? boxes.fiscoraInsert()
                                                                            : boxes.tedoraInsert());
        }
    }
};

// Fiscora's records window before FISKAL.SER, opened by the tax-directorate
// panel on the period's four records.
class FiscoraRecords : public ReportWindowCase<TestProgram>
{
public:
    FiscoraRecords() : ReportWindowCase(QStringLiteral("term.db")) {}
    bool openOnSecond() override
    {
        storeFour();
        QWidget* panel = p_.open("maint");
        if (!panel)
            return false;
        setText(panel, "spr1", "01.03.2004");
        setText(panel, "spr2", "31.03.2004");
        click(panel, "Spravka");
        w_ = p_.state().windows().find("svidTdd");
        if (!w_)
            return false;
        click(w_, "Next");
        return true;
    }
};

// A contract's report-record browser, opened from the report-record window
// of the main window's contract; it opens on the contract's last record.
class ContractRecords : public ReportWindowCase<TestProgram>
{
public:
    ContractRecords() : ReportWindowCase(QStringLiteral("term.db")) {}
    bool openOnSecond() override
    {
        storeFour();
        addContract(p_, "Ime_Firma = 'Фирма'", 1);
        QWidget* entry = p_.open("Servise") ? p_.open("svidMake") : nullptr;
        if (!entry)
            return false;
        click(entry, "checker");
        settle();
        w_ = p_.state().windows().find("svidLook");
        if (!w_)
            return false;
        click(w_, "Prev");
        click(w_, "Prev");
        return true;
    }
};

// Tedora's records window of a period's four records.
class TedoraRecords : public ReportWindowCase<TedoraProgram>
{
public:
    TedoraRecords() : ReportWindowCase(QStringLiteral("free.db")) {}
    bool openOnSecond() override
    {
        storeFour();
        p_.state().ReportRecordIds = {1, 2, 3, 4};
        p_.state().ReportRecordCount = 4;
        p_.state().ReportPeriodFrom = "01.03.2004 г.";
        p_.state().ReportPeriodTo = "31.03.2004 г.";
        w_ = p_.open("svidGen");
        if (!w_)
            return false;
        click(w_, "Next");
        return true;
    }
};

// Tedora's report entry window, stepped from its new report to record 2.
class TedoraEntry : public ReportWindowCase<TedoraProgram>
{
public:
    TedoraEntry() : ReportWindowCase(QStringLiteral("free.db")) {}
    bool openOnSecond() override
    {
        storeFour();
        w_ = p_.open("svidMake");
        if (!w_)
            return false;
        click(w_, "First");
        click(w_, "Next");
        return true;
    }
};

} // namespace

std::vector<RecordWindowCase> reportRecordWindows()
{
    return {
        {"FiscoraReportRecords", [] { return std::make_unique<FiscoraRecords>(); }},
        {"ContractReportRecords", [] { return std::make_unique<ContractRecords>(); }},
        {"TedoraReportRecords", [] { return std::make_unique<TedoraRecords>(); }},
        {"TedoraReportEntry", [] { return std::make_unique<TedoraEntry>(); }},
    };
}
