// The sweep's actions of the list editors (device models, tax directorates,
// technicians) and the firm's data, in Fiscora and, where Tedora has the
// same editor, in Tedora.
#include "recordwindows/sweep.h"

#include "platform/ui/windowregistry.h"

#include <string>

namespace
{

// A list editor over rows 1..4 of its table, "Старо i" in the box the save
// writes, opened on the second with that box typed anew.
struct List {
    const char* editor;
    const char* file;
    const char* table;
    const char* field; // the last box's field
    const char* box;
    bool dated; // the models carry a certificate date
};
const List kLists[] = {
    {"edit_fu", "list.db", "models", "svid_nmb", "sv_nmb", true},
    {"edit_tdd", "dann.db", "models", "svid_nmb", "sv_nmb", false},
    {"edit_tech", "dann.db", "serv", "serv", "model", false},
};
const char* const kNames[] = {"Models", "TaxDirectorates", "Technicians"};

template <class S> bool listOnSecond(S& s, const List& l, bool typed)
{
    for (int i = 1; i <= 4; ++i) {
        const bool one = QString::fromLatin1(l.field) == QLatin1String("serv");
        s.p.sql(l.file, QStringLiteral("INSERT INTO %1 (id, %2%3%4) VALUES (%5, 'Старо %5'%6%7)")
                            .arg(l.table, l.field, one ? "" : ", model", l.dated ? ", svid_data" : "")
                            .arg(i)
                            .arg(one ? QString() : QStringLiteral(", 'Запис %1'").arg(i),
                                 l.dated ? ", '01.02.2005'" : ""));
    }
    s.w = s.p.open(l.editor);
    if (!s.w)
        return false;
    click(s.w, "First");
    click(s.w, "Next");
    settle();
    if (text(s.w, l.box) != QStringLiteral("Старо 2"))
        return false;
    if (typed)
        setText(s.w, l.box, "Ново");
    return true;
}

// The boxes of a new row typed after "Добавяне".
template <class S> bool listAdding(S& s, const List& l)
{
    if (!listOnSecond(s, l, false))
        return false;
    click(s.w, "AddNew");
    settle();
    setText(s.w, "model", "Нов");
    if (QString::fromLatin1(l.box) != QLatin1String("model"))
        setText(s.w, l.box, "Нов номер");
    if (l.dated)
        setText(s.w, "sv_data", "01.03.2005");
    return true;
}

template <class S> typename S::Act clicks(const char* button, int answers = 0)
{
    return [button, answers](S& s) { clickWithAnswers(s, button, answers); };
}

const char* rowName(const std::string& name)
{
    static std::vector<std::unique_ptr<std::string>> names; // live as long as the test program
    names.push_back(std::make_unique<std::string>(name));
    return names.back()->c_str();
}

template <class S>
void addListRows(std::vector<SweepAction>& all, const List& l, const std::string& window,
                 SweepAction (*action)(const char*, typename S::Prepare, typename S::Act))
{
    const auto typed = [&l](S& s) { return listOnSecond(s, l, true); };
    for (const char* step : {"Next", "Prev", "First", "Last"})
        all.push_back(action(rowName(window + "_" + step), typed, clicks<S>(step)));
    all.push_back(action(rowName(window + "_Save"), typed, clicks<S>("Update", 1)));
    all.push_back(action(rowName(window + "_Add"), [&l](S& s) { return listAdding(s, l); }, clicks<S>("Update", 1)));
    all.push_back(action(rowName(window + "_Delete"), [&l](S& s) { return listOnSecond(s, l, false); },
                         clicks<S>("deleter", 1)));
}

} // namespace

std::vector<SweepAction> listActions()
{
    std::vector<SweepAction> all;
    for (size_t i = 0; i < std::size(kLists); ++i)
        addListRows<FiscoraScene>(all, kLists[i], kNames[i], fiscoraAction);
    // Tedora's editors are the same windows over its own files.
    addListRows<TedoraScene>(all, kLists[0], "TedoraModels", tedoraAction);
    addListRows<TedoraScene>(all, kLists[2], "TedoraTechnicians", tedoraAction);
    all.push_back(fiscoraAction(
        "FirmData_Save",
        [](FiscoraScene& s) {
            s.w = s.p.open("edit_firm");
            if (!s.w)
                return false;
            setText(s.w, "FirmName", "Сервиз Нов");
            setText(s.w, "FirmTaxNo", "2020202020");
            return true;
        },
        clicks<FiscoraScene>("Update")));
    return all;
}
