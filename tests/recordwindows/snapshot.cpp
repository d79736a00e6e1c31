/*
 * Turns windows into comparable text. snapshot walks every descendant widget and records its
 * visibility, enabled state, colours and style sheet, then one content line chosen by its kind.
 * reportBoxTexts gives the texts a user types into report record i.
 */
#include "recordwindows/recordwindows.h"
#include "support/harness.h"

#include "platform/ui/windowregistry.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

// Everything a user sees of a window: title, boxes, labels, pick lists,
// ticks and lists, how each shows, and the focus.
QStringList snapshot(QWidget* w)
{
    // The first two lines are always the title and the focused box.
    QStringList seen{QStringLiteral("title=") + w->windowTitle(), QStringLiteral("focus=") + focusedBox(w)};
    for (QWidget* c : w->findChildren<QWidget*>()) {
        // Each line starts with the widget's object name and "=", so unnamed widgets share the
        // prefix "=".
        const QString id = c->objectName() + QLatin1Char('=');
        // How it shows: hidden or greyed, and its colours (a row marked red).
        const QPalette& pal = c->palette();
        // isVisibleTo(w) judges visibility relative to w, so the line does not depend on whether w
        // itself is on screen.
        seen << id + QStringLiteral("shown %1, enabled %2, colours %3 %4 %5 %6 %7")
                         .arg(c->isVisibleTo(w))
                         .arg(c->isEnabled())
                         .arg(pal.color(QPalette::Window).name(), pal.color(QPalette::WindowText).name(),
                              pal.color(QPalette::Base).name(), pal.color(QPalette::Text).name(), c->styleSheet());
        // Only the first matching kind adds a content line.
        if (auto* e = qobject_cast<QLineEdit*>(c))
            seen << id + e->text();
        else if (auto* l = qobject_cast<QLabel*>(c))
            seen << id + l->text();
        else if (auto* b = qobject_cast<QCheckBox*>(c))
            seen << id + (b->isChecked() ? QStringLiteral("ticked") : QStringLiteral("unticked"));
        else if (auto* t = qobject_cast<QTextEdit*>(c))
            seen << id + t->toPlainText();
        else if (auto* t = qobject_cast<QPlainTextEdit*>(c))
            seen << id + t->toPlainText();
        else if (auto* p = qobject_cast<QComboBox*>(c)) {
            QStringList items;
            for (int i = 0; i < p->count(); ++i)
                items << p->itemText(i);
            // The current text, then every item joined by "|", e.g. "town=София of София|Варна".
            seen << id + p->currentText() + QStringLiteral(" of ") + items.join(QLatin1Char('|'));
        } else if (auto* v = qobject_cast<QAbstractItemView*>(c); v && v->model()) {
            const QAbstractItemModel* m = v->model();
            // One line per cell, "id" then "r,k=" and its text, e.g. "list=0,1=Фирма".
            for (int r = 0; r < m->rowCount(); ++r)
                for (int k = 0; k < m->columnCount(); ++k)
                    seen << id + QString::number(r) + QLatin1Char(',') + QString::number(k) + QLatin1Char('=') +
                                m->index(r, k).data().toString();
            // The current row is -1 when no index is current.
            seen << id + QStringLiteral("current ") + QString::number(v->currentIndex().row());
        }
    }
    return seen;
}


// i goes into firma and mol1 (i = 2 gives "Фирма 2" and "Старо 2"), and logged into s_data.
QList<QPair<QString, QString>> reportBoxTexts(int i, const QString& logged)
{
    return {
        {"dan_nmb", "1234567890"}, {"bulst", "121212121"},     {"firma", QStringLiteral("Фирма %1").arg(i)},
        {"f_town", "София"},       {"f_addres", "ул. Роза 1"}, {"mol1", QStringLiteral("Старо %1").arg(i)},
        {"obekt", "Магазин"},      {"ob_town", "София"},       {"ob_adres", "ул. Лале 2"},
        {"f_tdd", "ТДД Средец"},   {"model", "Модел 1"},       {"sv_nmb", "123"},
        {"sv_data", "01.01.2004"}, {"nmb_eka", "AB123456"},    {"nmb_fp", "1234"},
        {"s_name", "Сервиз ООД"},  {"s_town", "Варна"},        {"s_adres", "ул. Море 3"},
        {"s_tehn", "Петър"},       {"s_data", logged},         {"dog_nmb", "1"},
        {"tdd_adres", "ул. Данъчна 1"},
    };
}
