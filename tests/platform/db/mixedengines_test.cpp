// A program's data files are all on one engine; a call that meets sets of
// both (a fault of the program) is refused before anything is read or
// written, in a release build too.
#include "dbfixture.h"

TEST(MixedEngines, ACopyOrATransactionAcrossTheEnginesIsRefusedAndChangesNothing)
{
    QTemporaryDir files, server;
    ASSERT_TRUE(files.isValid() && server.isValid());
    makeDatabaseFiles(files.path());
    QString error;
    // The server side gets its own folder from the shared PgCluster; any error text is printed if
    // that step fails.
    ASSERT_TRUE(PgCluster::instance().makeServerFolder(server.path(), &error)) << error.toStdString();

    Database onFiles, onServer;
    ASSERT_TRUE(onFiles.open(files.path(), "sets.db")) << onFiles.errorText().toStdString();
    ASSERT_TRUE(onServer.open(server.path(), "sets.db")) << onServer.errorText().toStdString();
    // The same row goes into both tables, so after the refusals each table can be compared with
    // one expected row.
    for (Database* db : {&onFiles, &onServer})
        ASSERT_TRUE(db->exec("INSERT INTO Expired (Number, Ime_Firma) VALUES (7, 'стар')", &error))
            << error.toStdString();
    std::unique_ptr<Recordset> fileSet = onFiles.openTable("Expired");
    std::unique_ptr<Recordset> serverSet = onServer.openTable("Expired");
    ASSERT_TRUE(fileSet && serverSet);

    const QString serverPlace =
        QStringLiteral("данните sets на сървъра %1:5432").arg(PgCluster::instance().socketFolder());
    const QString fileIntoServer =
        QStringLiteral("Таблицата Expired (файл sets.db) не може да бъде попълнена от "
                       "таблицата Expired (%1): данните им са на различни места. "
                       "Записът не е съхранен.")
            .arg(serverPlace);
    const QString serverIntoFile =
        QStringLiteral("Таблицата Expired (%1) не може да бъде попълнена от "
                       "таблицата Expired (файл sets.db): данните им са на различни "
                       "места. Записът не е съхранен.")
            .arg(serverPlace);
    const QStringList fields{QStringLiteral("Number"), QStringLiteral("Ime_Firma")};
    // The rank gives 1 for every row and the range is 0 to 2, so every row would qualify; the
    // refusal can only come from the mixed engines.
    const Recordset::RankedRows every{QStringLiteral("Number"), [](QStringView) { return qint64(1); }, 0, 2};

    // The refusal text names the set being filled first, so a file set filled from a server set
    // gives fileIntoServer.
    EXPECT_FALSE(fileSet->replaceAllFrom(*serverSet, {serverSet->bookmark()}, fields));
    EXPECT_EQ(fileSet->errorText(), fileIntoServer);
    EXPECT_FALSE(serverSet->replaceAllRanked(*fileSet, every, fields));
    EXPECT_EQ(serverSet->errorText(), serverIntoFile);
    {
        // A transaction over both sets is refused with the same text as copying into the file set,
        // and it leaves no files held.
        Transaction t(*fileSet, *serverSet);
        EXPECT_FALSE(t.begun());
        EXPECT_EQ(t.errorText(), fileIntoServer);
        EXPECT_TRUE(Transaction::heldFiles().isEmpty());
    }

    // Both tables as they were, and both sets still usable.
    for (Database* db : {&onFiles, &onServer})
        EXPECT_EQ(db->query("SELECT Number, Ime_Firma FROM Expired"),
                  (QVector<QVector<QVariant>>{{7, "стар"}}));
    // moveFirst succeeding on each set after the refusals shows that neither set was left
    // unusable.
    for (Recordset* set : {fileSet.get(), serverSet.get()}) {
        EXPECT_TRUE(set->moveFirst()) << set->errorText().toStdString();
        EXPECT_EQ(set->value("Number"), 7);
    }
}
