/*
 * Seeds firm, service-person, period and report-record rows in Tedora databases, opens the
 * Servise, frmAbout, maint1, svidMake and svidGen forms and saves a grab of each as a PNG under
 * /tmp. Its only assertion is that svidGen opens.
 */
#include "support/tedoraharness.h"
#include "platform/ui/windowregistry.h"
#include <QLineEdit>
#include <gtest/gtest.h>
TEST(Scratch, Grab)
{
    TedoraProgram p;
    p.sql("free.db", "UPDATE serv SET Ime_Firma='Сервиз Пример ЕООД', Adres_Firma='София, ул. Лале 1', Adres_Obekt='София, ул. Роза 2', Dan_Number='1234567890', bulst='123456789', Phone='02 123 456'");
    p.sql("dann.db", "INSERT INTO serv (serv) VALUES ('Иван Иванов')");
    QWidget* w = p.open("Servise");
    w->grab().save("/tmp/rt1_servise.png");
    QWidget* a = p.open("frmAbout");
    a->grab().save("/tmp/rt1_about.png");
    p.sql("sets.db", "UPDATE Path SET spr1='01.03.2004', spr2='31.03.2004'");
    QWidget* m = p.open("maint1");
    m->grab().save("/tmp/rt1_maint1.png");
    QWidget* mk = p.open("svidMake");
    mk->grab().save("/tmp/rt1_svidmake.png");
    // a record for svidGen
    p.state().ReportRecordIds = {};
    QStringList f;
    p.sql("free.db", "INSERT INTO tdd_spr (id1,id2,id3,id4,id5,id6,id7,id8,id9,id10,id11,data_log) VALUES ("
      "'011234567890          123456789', '02Фирма АД', '03Обект', '04ТДД София', '05Модел X', '06', '07123456 01.01.2003', '08AB12345600001234', '09Сервиз', '10Иван Иванов', '11          05.03.2004           ', '05.03.2004')");
    auto rows = p.sql("free.db", "SELECT tdd_id FROM tdd_spr");
    // The insert leaves tdd_id to the database, so the id is read back by the select and passed as
    // the one record, with a count of 1 to match.
    p.state().ReportRecordIds = {rows[0][0].toInt()};
    p.state().ReportRecordCount = 1;
    QWidget* g = p.open("svidGen");
    ASSERT_NE(g, nullptr);
    g->grab().save("/tmp/rt1_svidgen.png");
}
