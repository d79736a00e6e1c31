/*
 * Words the outcome of an old-data import as text, in Bulgarian or English. reportText() walks the
 * per-table reports in order and gives each one's rows read and brought in, its next number, the
 * fields it dropped, the fields left empty and the value conversions. It then adds the failure, if
 * there is one, a reminder about Fiscora's firm settings when data changed, and finalLine() last.
 * The helpers map each conversion or failure kind to one sentence and give an empty string for a
 * kind they do not word.
 */
#include "import/oldimport.h"

#include <QDir>

namespace oldimport
{

namespace
{

// Only Language::English picks the English text; any other language gets the Bulgarian.
QString tr(Language l, const QString& bg, const QString& en)
{
    return l == Language::English ? en : bg;
}

// Named in the no-old-files message: Fiscora's six files, otherwise four.
QString oldFileNames(Program program)
{
    return program == Program::Fiscora ? QStringLiteral("base_kasi.mdb, maint.mdb, sets.mdb, term.mdb, dann.mdb, list.mdb")
                                       : QStringLiteral("free.mdb, sets.mdb, dann.mdb, list.mdb");
}

// Each kind fills in the field name and then the row count; a value outside the switch gives an
// empty string.
QString conversionText(const Conversion& c, Language l)
{
    switch (c.kind) {
    case Conversion::DateType:
        return tr(l, QStringLiteral("%1: %2 стойности от тип дата са записани като дд.мм.гггг"),
                  QStringLiteral("%1: %2 values of Access's date type written as dd.mm.yyyy"))
            .arg(c.field)
            .arg(c.rows);
    case Conversion::YesNoValue:
        return tr(l, QStringLiteral("%1: %2 стойности, които не са Да/Не, са записани като 0 или 1"),
                  QStringLiteral("%1: %2 values other than Yes/No written as 0 or 1"))
            .arg(c.field)
            .arg(c.rows);
    case Conversion::TextTooLong:
        return tr(l, QStringLiteral("%1: %2 текста са съкратени"), QStringLiteral("%1: %2 texts cut short"))
            .arg(c.field)
            .arg(c.rows);
    case Conversion::NumberAsText:
        return tr(l, QStringLiteral("%1: %2 числа са записани като текст"),
                  QStringLiteral("%1: %2 numbers written as text"))
            .arg(c.field)
            .arg(c.rows);
    }
    return QString();
}

QString failureText(const ImportResult& r, Program program, Language l)
{
    const Failure& f = r.failure;
    // The place named in a message: the file alone, or "file, table" when the failure names a
    // table.
    const QString where = f.table.isEmpty() ? f.file
                                            : tr(l, QStringLiteral("%1, таблица %2"), QStringLiteral("%1, table %2"))
                                                  .arg(f.file, f.table);
    // None gives an empty string, which reportText takes to mean there is no failure line.
    switch (f.kind) {
    case Failure::None:
        return QString();
    case Failure::TargetHoldsData:
        return tr(l, QStringLiteral("Данните на програмата вече съдържат %1: старите данни се пренасят само в празни данни."),
                  QStringLiteral("The program's data already hold %1: the old data go only into empty data."))
            .arg(f.detail);
    case Failure::NoOldFiles:
        return tr(l, QStringLiteral("В папката %1 няма файлове на старата програма (%2)."),
                  QStringLiteral("The folder %1 holds none of the old program's files (%2)."))
            .arg(f.file, oldFileNames(program));
    case Failure::NotAccessFile:
        return tr(l, QStringLiteral("Файлът %1 не е файл с данни на Access."),
                  QStringLiteral("The file %1 is not an Access data file."))
            .arg(where);
    case Failure::Damaged:
        return tr(l, QStringLiteral("Файлът %1 е повреден или непълен и не може да бъде прочетен докрай."),
                  QStringLiteral("The file %1 is damaged or cut short and cannot be read to its end."))
            .arg(where);
    case Failure::PasswordProtected:
        return tr(l, QStringLiteral("Файлът %1 е защитен с парола. Махнете паролата в Access и опитайте отново."),
                  QStringLiteral("The file %1 is protected by a password. Remove the password in Access, then "
                                 "import again."))
            .arg(f.file);
    // The placeholders are numbered, so although %2 comes first in the text it still takes the
    // table, and %1 the file.
    case Failure::UnreadableTable:
        return tr(l, QStringLiteral("Таблицата %2 във файла %1 не може да бъде прочетена."),
                  QStringLiteral("The table %2 of the file %1 cannot be read."))
            .arg(f.file, f.table);
    case Failure::TargetUnusable:
        return tr(l, QStringLiteral("Данните на програмата не могат да бъдат записани: %1"),
                  QStringLiteral("The program's data cannot be written: %1"))
            .arg(f.detail);
    case Failure::WorkstationsConnected:
        return tr(l, QStringLiteral("С данните на сървъра работят и други работни места: %1. Затворете програмата на тях "
                                    "и опитайте отново."),
                  QStringLiteral("Other workstations are connected to the data on the server: %1. Close the program "
                                 "on each of them, then import again."))
            .arg(f.detail);
    case Failure::ReadBackMismatch:
        return tr(l, QStringLiteral("Прочетеното обратно от %1 не съвпада със старите данни."),
                  QStringLiteral("What was read back from %1 differs from the old data."))
            .arg(where);
    case Failure::Cancelled:
        return tr(l, QStringLiteral("Пренасянето е прекъснато."), QStringLiteral("The import was cancelled."));
    }
    return QString();
}

} // namespace

// Chosen only by result.changed; any failure text is placed before it in the report.
QString finalLine(const ImportResult& result, Language language)
{
    if (result.changed)
        return tr(language, QStringLiteral("Данните от старата програма са пренесени."),
                  QStringLiteral("The old program's data came over."));
    return tr(language, QStringLiteral("Нищо не е променено."), QStringLiteral("Nothing was changed."));
}

QString reportText(const ImportResult& result, Program program, Language l)
{
    QStringList lines;
    for (const TableReport& t : result.tables) {
        // Example: oldFile free.mdb and table tdd_spr give "free.mdb, tdd_spr: ".
        const QString head = QStringLiteral("%1, %2: ").arg(t.oldFile, t.table);
        // A table the old files lack gets this single line and none of the lines below.
        if (t.missing) {
            lines << head + tr(l, QStringLiteral("липсва в старите файлове; не е пренесено нищо"),
                               QStringLiteral("not in the old files; nothing brought in"));
            continue;
        }
        // Only the English text switches to the singular, for exactly one row read. Example: 1
        // read and 1 brought in gives "1 row read, 1 brought in".
        QString line = head + tr(l, QStringLiteral("прочетени %1, пренесени %2"),
                                 t.rowsRead == 1 ? QStringLiteral("%1 row read, %2 brought in")
                                                 : QStringLiteral("%1 rows read, %2 brought in"))
                                  .arg(t.rowsRead)
                                  .arg(t.rowsBrought);
        // Added only when positive; 0 adds nothing.
        if (t.nextNumber > 0)
            line += tr(l, QStringLiteral("; следващият номер е %1"), QStringLiteral("; the next number is %1"))
                        .arg(t.nextNumber);
        lines << line;
        // The sub-lines sit under their table, indented by two spaces: dropped fields first, then
        // the fields the old table lacks (joined by commas), then the conversions.
        for (const FieldCount& f : t.notCarried)
            lines << QStringLiteral("  ") +
                         tr(l, QStringLiteral("полето %1 го няма в програмата и не е пренесено (стойност в %2 реда)"),
                            f.rows == 1 ? QStringLiteral("the field %1 is not the program's and was not carried (a value in %2 row)")
                                        : QStringLiteral("the field %1 is not the program's and was not carried (a value in %2 rows)"))
                             .arg(f.field)
                             .arg(f.rows);
        if (!t.missingFields.isEmpty())
            lines << QStringLiteral("  ") +
                         tr(l, QStringLiteral("липсващи полета, оставени без стойност: %1"),
                            QStringLiteral("fields the old table lacks, left without a value: %1"))
                             .arg(t.missingFields.join(QStringLiteral(", ")));
        for (const Conversion& c : t.converted)
            lines << QStringLiteral("  ") + conversionText(c, l);
    }
    // The failure comes after all the tables, so the rows that were handled stay listed.
    const QString failure = failureText(result, program, l);
    if (!failure.isEmpty())
        lines << failure;
    // Shown only for Fiscora, and only when data changed.
    if (result.changed && program == Program::Fiscora)
        lines << tr(l, QStringLiteral("Данните на фирмата не са във файловете на старата програма: попълнете ги от "
                                   "\"Редактиране на списъци\", бутона \"Редакция на данните на фирмата\"."),
                    QStringLiteral("The firm's settings are not in the old files: fill them in in Fiscora."));
    lines << finalLine(result, l);
    // Joined by newlines with no trailing one, so finalLine() always ends the text.
    return lines.join(QLatin1Char('\n'));
}

} // namespace oldimport
