#pragma once

#include "platform/print/pagemodel.h"

#include <QString>
#include <QStringList>

#include <array>

// The print template "Prot_serv": the service acceptance protocol, the same
// protocol twice on one page. The upper copy's fields carry the plain names,
// the lower copy's the same names followed by "1" ("phone" and "Problem" are
// "Phone1" and "Problem1" there); the sentence arrays "start2" and "start3"
// hold the upper copy at index 0 and the lower at index 1.
PageModel protServDesign();

inline const QString kProtServ = QStringLiteral("Prot_serv");

// The eight accessory check boxes, in the order of their Serv_Tbl columns:
// mastilo, keys, pasport, hartia, kontr_lenta, zahr, kokili, prot_fp.
const QStringList& protServChecks();

// The field `name` (an upper-copy name, e.g. "kasa_typ", "phone") in copy 0
// (upper) or 1 (lower): "kasa_typ1", "Phone1".
QString protServField(const QString& name, int copy);

// An element of the arrays "start2" and "start3": "start2(0)".
QString protServArrayField(const QString& base, int index);

// A template check box is a small frame with a field of the box's name inside
// it; the field shows this mark when ticked and nothing when not.
inline const QString kProtServTick = QStringLiteral("X");
void setProtServCheck(PageModel& page, const QString& field, bool ticked);
bool protServChecked(const PageModel& page, const QString& field);

// "Днес <date> в <time> часа в сервиза на <firm> е приет за ремонт касов апарат "
QString protServOpening(const QString& dateForm, const QString& time, const QString& firmName);
// "За контакти тел.: <phones>"
QString protServContacts(const QString& phones);

// What one fill writes into both copies.
struct ProtServContent {
    QString nbr;
    // start2 for the upper and the lower copy (the time may be read twice).
    QString opening[2];
    // The service's contact phones; start3 of both copies becomes
    // protServContacts(contacts).
    QString contacts;
    // Device and owner: kasa_typ, kasa_nbr, nbr_fp, firma, dan_nbr.
    QString kasaTyp, kasaNbr, nbrFp, firma, danNbr;
    QString phone, problem, plomba, srok, zabel;
    // In the order of protServChecks().
    std::array<bool, 8> checks{};
};

// Writes the content into both copies of an open template.
void fillProtServ(PageModel& page, const ProtServContent& content);
