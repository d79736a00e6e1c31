/*
 * Declares the report record as one table of fields plus the list of input-check steps, each built
 * once on first use. Small factories fill in ReportRecordField values. build() then gives each
 * field in groups 1 to 12 its 1-based column within the group's line, while group-0 fields keep
 * position 0. The per-line queries walk that built table, and reportFieldValue turns a box text
 * into stored text according to the field's Fill.
 */
#include "common/reportlayout.h"

#include "common/procedures.h"

namespace
{

using F = ReportRecordField;
using Fill = ReportRecordField::Fill;
using WB = ReportRecordField::WriteBack;

F code(int group)
{
    F f;
    f.group = group;
    // Gives "id1".."id12"; reportLineFieldName finds a line's field by this Constant entry.
    f.field = QStringLiteral("id%1").arg(group);
    f.width = 2;
    f.fill = Fill::Constant;
    // Zero-padded to two digits: group 3 gives "03", group 11 gives "11".
    f.constant = QStringLiteral("%1").arg(group, 2, 10, QLatin1Char('0'));
    return f;
}

// By default a field is written back and filled with blanks.
F text(int group, const char* field, int width, const char* box, WB writeBack = WB::Yes,
       Fill fill = Fill::Blanks)
{
    F f;
    f.group = group;
    f.field = QString::fromLatin1(field);
    f.width = width;
    f.fill = fill;
    f.box = QString::fromLatin1(box);
    f.writeBack = writeBack;
    return f;
}

// A field of one event: the box while the option is selected, else `otherwise`.
F eventField(const char* field, int width, const char* box, const char* option, const char* otherwise,
             Fill fill = Fill::Blanks, WB writeBack = WB::No)
{
    // Every event field sits in group 11 and is not written back unless the caller says so.
    F f = text(11, field, width, box, writeBack, fill);
    f.option = QString::fromLatin1(option);
    f.otherwise = QString::fromLatin1(otherwise);
    return f;
}

// The event's date: s_data in the slot of the selected event.
F eventDate(const char* field, const char* option)
{
    // All three event dates read the same box s_data. Only the one whose option is selected stores
    // it; the others store "" filled to width 10.
    F f = eventField(field, 10, "s_data", option, "");
    f.marksEvent = true;
    return f;
}

// The termination reason. Tedora takes only the digits of the three named
// reasons (anything else is "0", another reason) and leaves a blank when the
// record is no termination.
F reason()
{
    // Option3 selects termination; otherwise "0" is stored, zero-filled to width 1, and only the
    // browser's store writes it back.
    F f = eventField("prekr_p", 1, "s_reason", "Option3", "0", Fill::Zeros, WB::InBrowser);
    f.lineChoices = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    f.lineUnselected = QStringLiteral(" ");
    return f;
}

QVector<F> fields()
{
    // Order matters: build() restarts the column count whenever the group changes, and each
    // group's code comes first so it takes column 1. Group 1 gives id1 at 1–2, dan_nmb 3–12, egn
    // 13–22 and bulst 23–31, a line of 31. Group 11 gives 2+10+10+10+1 = 33.
    return {
        code(1),
        text(1, "dan_nmb", 10, "dan_nmb"),
        text(1, "egn", 10, "egene"),
        text(1, "bulst", 9, "bulst"),
        code(2),
        text(2, "name_f", 50, "firma"),
        text(2, "town_f", 25, "f_town"),
        text(2, "adres_f", 50, "f_addres"),
        text(2, "uprav", 50, "mol1"),
        code(3),
        text(3, "obekt", 50, "obekt"),
        text(3, "town_o", 25, "ob_town"),
        text(3, "adres_o", 50, "ob_adres"),
        text(3, "tel_o", 15, "ob_phone"),
        code(4),
        text(4, "tdd_f", 25, "f_tdd"),
        code(5),
        text(5, "model", 30, "model"),
        text(5, "cru", 30, "cru"),
        code(6),
        text(6, "benz", 240, "kolonki"),
        code(7),
        text(7, "nmb_sv", 6, "sv_nmb"),
        text(7, "data_sv", 10, "sv_data"),
        code(8),
        text(8, "nmb_fu", 8, "nmb_eka"),
        text(8, "nmb_fp", 8, "nmb_fp", WB::Yes, Fill::Zeros),
        code(9),
        text(9, "name_s", 50, "s_name"),
        text(9, "town_s", 25, "s_town"),
        text(9, "adres_s", 50, "s_adres"),
        text(9, "tel_s", 15, "s_phone"),
        code(10),
        text(10, "tehn", 50, "s_tehn", WB::No),
        code(11),
        eventDate("data_svid", "Option1"),
        eventDate("data_dog", "Option2"),
        eventDate("data_prekr", "Option3"),
        reason(),
        code(12),
        text(12, "nmb_dog", 10, "dog_nmb", WB::No, Fill::Trimmed),
        text(12, "data_start", 10, "data_start", WB::No),
        text(12, "data_end", 10, "data_end", WB::No),
        text(0, "data_log", 10, "s_data", WB::No),
        text(0, "tx1", 50, "tdd_adres", WB::WhenNotBlank),
    };
}

// The fields with their columns: each group's fields follow its code.
QVector<F> build()
{
    QVector<F> layout = fields();
    int group = -1;
    int position = 1;
    for (F& f : layout) {
        // A new group starts again at column 1; a group split into two runs would restart its
        // columns at the second run.
        if (f.group != group) {
            group = f.group;
            position = 1;
        }
        // Group-0 fields, data_log and tx1, keep position 0. Group 12 is counted too: code 1–2,
        // nmb_dog 3–12, data_start 13–22.
        if (group > 0) {
            f.position = position;
            position += f.width;
        }
    }
    return layout;
}

using C = ReportCheck;
using T = ReportCheck::Test;

C check(T test, const char* box, const char* message = "", bool fiscoraOnly = false)
{
    // The message is read as UTF-8 for its Cyrillic text; `other` and typedMessage start empty and
    // are set afterwards in checks().
    C c{test, QString::fromLatin1(box), QString::fromUtf8(message), {}, {}, fiscoraOnly};
    return c;
}

QVector<C> checks()
{
    // NotBoth runs before Either on the same pair dan_nmb/egene, so together they require exactly
    // one of the two to be filled.
    C notBoth = check(T::NotBoth, "dan_nmb", "Въведете само Данъчен номер или само ЕГН.");
    notBoth.other = QStringLiteral("egene");
    C either = check(T::Either, "dan_nmb", "Въведете Данъчен номер или ЕГН.");
    either.other = QStringLiteral("egene");
    C technician = check(T::Technician, "s_tehn", "Изберете сервизен техник.");
    technician.typedMessage = QStringLiteral("Въведете сервизен техник.");
    return {
        notBoth,
        either,
        check(T::Filled, "bulst", "Въведете Булстат."),
        check(T::Filled, "firma", "Въведете име на Фирма."),
        check(T::Filled, "f_town", "Въведете населено място на Фирмата."),
        check(T::Filled, "f_addres", "Въведете адрес на Фирмата."),
        check(T::Filled, "mol1", "Въведете Управител на Фирмата."),
        check(T::Filled, "obekt", "Въведете име на обекта."),
        check(T::Filled, "ob_town", "Въведете населено място на обекта."),
        check(T::Filled, "ob_adres", "Въведете адрес на обекта."),
        check(T::Filled, "f_tdd", "Въведете ТДД по месторегистрация на Фирмата."),
        check(T::Filled, "tdd_adres", "Въведете адрес на ТДД по месторегистрация на Фирмата.", true),
        check(T::Filled, "model", "Въведете модел на Фискалното Устройство."),
        check(T::Filled, "sv_nmb", "Въведете номер на свидетелството от ДАМТН."),
        check(T::Date, "sv_data", "Въведете дата на свидетелството от ДАМТН."),
        check(T::Filled, "nmb_eka", "Въведете номер на Фискалното Устройство."),
        check(T::Filled, "nmb_fp", "Въведете номер на Фискалната памет."),
        check(T::Filled, "s_name", "Въведете име на сервизната фирма."),
        check(T::Filled, "s_town", "Въведете населено място на сервизната фирма."),
        check(T::Filled, "s_adres", "Въведете адрес на сервизната фирма."),
        technician,
        // An unreadable contract date is stored empty; the save goes on.
        check(T::DateOrEmpty, "data_start", "", true),
        check(T::DateOrEmpty, "data_end", "", true),
        check(T::DateOrToday, "s_data"),
    };
}

} // namespace

const QVector<ReportRecordField>& reportRecordLayout()
{
    // A function-local static, built on the first call and shared by every caller afterwards.
    static const QVector<ReportRecordField> layout = build();
    return layout;
}

const ReportRecordField& reportRecordField(const QString& name)
{
    // An unknown name, matched exactly and case-sensitively, returns this default: an empty field
    // name, width 0 and Blanks.
    static const ReportRecordField none;
    for (const ReportRecordField& f : reportRecordLayout())
        if (f.field == name)
            return f;
    return none;
}

int reportLineLength(int line)
{
    int length = 0;
    // Group 12 is in the layout but outside 1..kReportLineCount, so asking for it gives 0 like any
    // other number.
    if (line >= 1 && line <= kReportLineCount)
        for (const ReportRecordField& f : reportRecordLayout())
            if (f.group == line)
                length += f.width;
    return length;
}

QString reportLineFieldName(int line)
{
    if (line >= 1 && line <= kReportLineCount)
        for (const ReportRecordField& f : reportRecordLayout())
            if (f.group == line && f.fill == Fill::Constant)
                return f.field;
    return {};
}

const QVector<ReportCheck>& reportChecks()
{
    static const QVector<ReportCheck> steps = checks();
    return steps;
}

QString reportFieldValue(const ReportRecordField& field, const QString& boxText)
{
    switch (field.fill) {
    case Fill::Constant:
        return field.constant;
    case Fill::Blanks:
        return PadRight(field.width, boxText);
    case Fill::Zeros:
        return PadLeftZero(field.width, boxText);
    case Fill::Trimmed:
        return PadRight(field.width, boxText).trimmed();
    }
    // Reached only for a Fill value outside the four listed.
    return {};
}
