#include "import/offer/importoffer.h"

#include "common/procedures.h"
#include "common/programstate.h"
#include "platform/db/database.h"
#include "platform/ui/messages.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/workingwindow.h"
#include "platform/ui/workstationchoice.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>

namespace importoffer
{

namespace
{

using oldimport::Program;

const QString kChoiceKey = QStringLiteral("offer");
const QString kDeclined = QStringLiteral("no");
const QString kMainWindow = QStringLiteral("Servise");

// Fiscora's firm settings are not in the old files: the offer ends by
// saying where they are filled in.
QString firmReminder()
{
    return QStringLiteral(
        "Данните на фирмата не са във файловете на старата програма: след пренасянето ги "
        "попълнете от \"Редактиране на списъци\", бутона \"Редакция на данните на фирмата\".");
}

QString offerText(Program program)
{
    if (program == Program::Tedora)
        return QStringLiteral(
            "В данните на програмата още няма нито един запис за ТДД, а данните на сервизната фирма не са "
            "попълнени.\n\nАко фирмата досега е работила със старата програма, данните ѝ (данните на "
            "сервизната фирма, записите за ТДД, техниците и списъците) могат да бъдат пренесени от папката "
            "на старата програма, в която е файлът free.mdb.\n\nЖелаете ли да пренесете данните сега?");
    return QStringLiteral(
               "В данните на програмата още няма нито един договор.\n\nАко фирмата досега е работила със "
               "старата "
               "програма, данните ѝ (договорите, фактурите, протоколите, досието, записите за ТДД, периодите "
               "и "
               "списъците) могат да бъдат пренесени от папката на старата програма, в която са файловете "
               "base_kasi.mdb, term.mdb и другите.\n\nЖелаете ли да пренесете данните сега?\n\n") +
           firmReminder();
}

QString mainOldFile(Program program)
{
    return program == Program::Tedora ? QStringLiteral("free.mdb") : QStringLiteral("base_kasi.mdb");
}

// Whether the table holds no row; false with `error` when it cannot be read.
bool tableEmpty(const QString& folder, const QString& file, const QString& table, bool* empty, QString* error)
{
    const std::unique_ptr<Recordset> rs = Database::openTable(folder, file, table, error);
    if (!rs)
        return false;
    const ReadResult<int> rows = rs->recordCount();
    if (rows.failed()) {
        *error = rs->errorText();
        return false;
    }
    *empty = rows.value() == 0;
    return true;
}

// Whether every field of every row of Tedora's firm record is blank (the
// shipped row holds a blank in each).
bool firmRecordBlank(const QString& folder, bool* blank, QString* error)
{
    const std::unique_ptr<Recordset> rs =
        Database::openTable(folder, QStringLiteral("free.db"), QStringLiteral("serv"), error);
    if (!rs)
        return false;
    *blank = true;
    const QStringList fields = {QStringLiteral("Ime_Firma"),   QStringLiteral("Adres_Firma"),
                                QStringLiteral("Adres_Obekt"), QStringLiteral("Dan_Number"),
                                QStringLiteral("bulst"),       QStringLiteral("Phone")};
    if (!rs->moveFirst()) {
        *error = rs->errorText();
        return false;
    }
    for (; !rs->eof() && *blank;) {
        for (const QString& f : fields)
            if (rs->hasField(f) && !isBlankText(rs->value(f).toString()))
                *blank = false;
        if (!rs->readsOk() || (*blank && !rs->moveNext())) {
            *error = rs->errorText();
            return false;
        }
    }
    return true;
}

// The progress of the import in a bar whose "Отказ" stops it; a stop
// changes nothing.
class ImportProgress
{
public:
    ImportProgress()
    {
        dialog_.setObjectName(QStringLiteral("ImportProgress"));
        dialog_.setWindowTitle(QApplication::applicationName());
        dialog_.setWindowModality(Qt::ApplicationModal);
        dialog_.setCancelButtonText(QStringLiteral("Отказ"));
        dialog_.setMinimumDuration(0);
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.setMinimumWidth(480);
        dialog_.setRange(0, kSteps);
        dialog_.setLabelText(QStringLiteral("Пренасяне на данните от старата програма…"));
        dialog_.setValue(0);
    }

    // Shows how far the import has come; false once "Отказ" was clicked.
    bool step(qint64 done, qint64 total, const QString& oldFile, const QString& table)
    {
        const int value = total > 0 ? int(qBound<qint64>(0, done * kSteps / total, qint64(kSteps))) : 0;
        // The last steps (the read back, the files put in place) name no table.
        QString label = QStringLiteral("Пренасяне на данните от старата програма…");
        if (!oldFile.isEmpty() && !table.isEmpty())
            label += QStringLiteral("\n%1, таблица %2").arg(oldFile, table);
        if (label != dialog_.labelText())
            dialog_.setLabelText(label);
        if (value != dialog_.value())
            dialog_.setValue(value);
        // The bar redraws and "Отказ" is heard while the import works on.
        QCoreApplication::processEvents();
        return !dialog_.wasCanceled();
    }

private:
    static constexpr int kSteps = 1000;
    QProgressDialog dialog_{QApplication::activeWindow()};
};

// The old program's folder, chosen until it holds the old files or the
// chooser is cancelled (empty).
QString chooseOldFolder(Messages& msg, Program program)
{
    QString start = QDir::homePath();
    for (;;) {
        const QString folder = msg.chooseFolder(QStringLiteral("Папка на старата програма"), start);
        if (folder.isEmpty() || !oldimport::oldFilesIn(program, folder).isEmpty())
            return folder;
        msg.inform(QStringLiteral("В папката %1 няма файлове с данни на старата програма (като %2). Изберете "
                                  "папката на старата програма, в която са те.")
                       .arg(QDir::toNativeSeparators(folder), mainOldFile(program)));
        start = folder;
    }
}

} // namespace

QString choiceFileName()
{
    return QStringLiteral("import.conf");
}

bool askingDeclined(const QString& folder, bool* declined, QString* error)
{
    QString value, reason;
    *declined = false;
    if (!WorkstationChoice::read(folder, choiceFileName(), kChoiceKey, &value, &reason)) {
        *error =
            QStringLiteral("Изборът дали програмата да предлага пренасяне на данните от старата програма "
                           "не може да бъде прочетен от файла %1 (%2).")
                .arg(WorkstationChoice::path(folder, choiceFileName()), reason);
        return false;
    }
    *declined = value == kDeclined;
    return true;
}

bool declineAsking(const QString& folder, QString* error)
{
    QString reason;
    if (WorkstationChoice::write(folder, choiceFileName(), kChoiceKey, kDeclined, &reason))
        return true;
    *error =
        QStringLiteral("Изборът \"Не питай повече\" не е записан: файлът %1 не може да бъде записан (%2). "
                       "Програмата ще предложи пренасянето отново при следващото стартиране.")
            .arg(WorkstationChoice::path(folder, choiceFileName()), reason);
    return false;
}

bool holdsNothing(Program program, const QString& folder, bool* empty, QString* error)
{
    if (program == Program::Fiscora)
        return tableEmpty(folder, QStringLiteral("base_kasi.db"), QStringLiteral("Kasi_all"), empty, error);
    bool noRecords = false, blankFirm = false;
    if (!tableEmpty(folder, QStringLiteral("free.db"), QStringLiteral("tdd_spr"), &noRecords, error))
        return false;
    if (noRecords && !firmRecordBlank(folder, &blankFirm, error))
        return false;
    *empty = noRecords && blankFirm;
    return true;
}

void offerAtStart(ProgramState& state, Program program)
{
    Messages& msg = state.messages();
    QString error;
    bool declined = false, empty = false;
    if (!askingDeclined(state.folder(), &declined, &error) ||
        (!declined && !holdsNothing(program, state.folder(), &empty, &error))) {
        msg.inform(error);
        return;
    }
    if (declined || !empty)
        return;

    bool never = false;
    const bool yes = msg.ask(offerText(program), QStringLiteral("Не питай повече на този компютър"), &never);
    if (never && !declineAsking(state.folder(), &error))
        msg.inform(error);
    if (!yes)
        return;
    const QString oldFolder = chooseOldFolder(msg, program);
    if (oldFolder.isEmpty())
        return;

    // The main window lets go of the data while they are replaced (on a
    // server, the program's session then ends: it is no workstation that
    // holds the data), and reads them again after, whatever came of it.
    WorkingWindow* main = state.windows().find(kMainWindow);
    if (main)
        main->releaseData();
    QCoreApplication::processEvents();
    oldimport::ImportResult result;
    {
        ImportProgress progress;
        oldimport::Options options;
        options.program = program;
        options.oldFolder = oldFolder;
        options.targetFolder = state.folder();
        options.language = oldimport::Language::Bulgarian;
        options.progress = [&progress](qint64 done, qint64 total, const QString& oldFile,
                                       const QString& table) {
            return progress.step(done, total, oldFile, table);
        };
        result = oldimport::importOldData(options);
    }
    if (main)
        main->Form_Load();
    // The report says where Fiscora's firm settings are filled in.
    msg.inform(oldimport::reportText(result, program, oldimport::Language::Bulgarian));
}

} // namespace importoffer
