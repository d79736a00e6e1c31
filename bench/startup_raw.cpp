// The raw twin of Fiscora's start-up as a process: the least work that shows
// the same window contents. SQLite's C API reads the two pick lists, the last
// contract and its three counts from the program folder given as the
// argument; a plain widget shows them offscreen; once its first events are
// handled the process prints "shown" and ends.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <sqlite3.h>

#include <cstdio>

namespace
{

sqlite3* openFile(const QString& folder, const char* file)
{
    sqlite3* db = nullptr;
    const QByteArray path = QDir(folder).filePath(QString::fromLatin1(file)).toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", path.constData());
        std::exit(1);
    }
    return db;
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
    return st;
}

QString text(sqlite3_stmt* st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                             sqlite3_column_bytes(st, column));
}

void fillList(QComboBox* list, const QString& folder, const char* file)
{
    sqlite3* db = openFile(folder, file);
    sqlite3_stmt* st = prepare(db, "SELECT trim(model) FROM models ORDER BY rowid");
    while (sqlite3_step(st) == SQLITE_ROW)
        list->addItem(text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
}

int count(sqlite3* db, const char* sql, const QByteArray& value)
{
    sqlite3_stmt* st = prepare(db, sql);
    sqlite3_bind_text(st, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s program-folder\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    QWidget window;
    auto* grid = new QGridLayout(&window);
    auto* directorates = new QComboBox;
    auto* models = new QComboBox;
    grid->addWidget(directorates, 0, 0);
    grid->addWidget(models, 0, 1);
    fillList(directorates, folder, "dann.db");
    fillList(models, folder, "list.db");

    sqlite3* kasi = openFile(folder, "base_kasi.db");
    sqlite3_stmt* last = prepare(kasi, "SELECT * FROM Kasi_all ORDER BY rowid DESC LIMIT 1");
    if (sqlite3_step(last) != SQLITE_ROW) {
        std::fprintf(stderr, "no contract\n");
        return 1;
    }
    for (int c = 0; c < sqlite3_column_count(last); ++c)
        grid->addWidget(new QLineEdit(text(last, c)), 1 + c / 4, c % 4);
    const QByteArray number = QByteArray::number(sqlite3_column_int(last, 0));
    const QByteArray device(reinterpret_cast<const char*>(sqlite3_column_text(last, 6)));
    const QByteArray client(reinterpret_cast<const char*>(sqlite3_column_text(last, 11)));
    sqlite3_finalize(last);

    const int devices = count(kasi, "SELECT count(*) FROM Kasi_all WHERE trim(Number_EKA, ' ') = ?", device);
    const int clients = count(kasi, "SELECT count(*) FROM Kasi_all WHERE trim(Dan_Number, ' ') = ?", client);
    sqlite3_close(kasi);
    sqlite3* sets = openFile(folder, "sets.db");
    const int repairs = count(sets, "SELECT count(*) FROM dosie WHERE trim(dognmbr, ' ') = ?", number);
    sqlite3_close(sets);
    grid->addWidget(new QLabel(QString::number(devices)), 20, 0);
    grid->addWidget(new QLabel(QString::number(repairs)), 20, 1);
    grid->addWidget(new QLabel(QString::number(clients)), 20, 2);

    window.show();
    QTimer::singleShot(0, &app, [] {
        std::puts("shown");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
