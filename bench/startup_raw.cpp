// The raw twin of Fiscora's start-up as a process: the least work that shows
// the same window contents. SQLite's C API reads the two pick lists, the last
// contract and its counters from the program folder given as the argument
// (contracttwins.h); a plain widget shows them offscreen; once its first
// events are handled the process prints "shown" and ends.
#include "contracttwins.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s program-folder\n", argv[0]);
        return 2;
    }
    const QDate today = QDate::currentDate();
    StartUpValues values;
    if (!rawStartUp(QString::fromLocal8Bit(argv[1]), dayNumber(today.year(), today.month(), today.day()),
                    values)) {
        std::fprintf(stderr, "no contract\n");
        return 1;
    }

    QWidget window;
    auto* grid = new QGridLayout(&window);
    auto* directorates = new QComboBox;
    auto* models = new QComboBox;
    directorates->addItems(values.directorates);
    models->addItems(values.models);
    grid->addWidget(directorates, 0, 0);
    grid->addWidget(models, 0, 1);
    for (int c = 0; c < values.contract.size(); ++c)
        grid->addWidget(new QLineEdit(values.contract[c]), 1 + c / 4, c % 4);
    grid->addWidget(new QLabel(QString::number(values.links.devices)), 20, 0);
    grid->addWidget(new QLabel(QString::number(values.links.repairs)), 20, 1);
    auto* clients = new QLabel(QString::number(values.links.clients));
    QPalette colour = clients->palette();
    colour.setColor(QPalette::WindowText, values.links.expired ? Qt::red : Qt::green);
    clients->setPalette(colour);
    grid->addWidget(clients, 20, 2);

    window.show();
    QTimer::singleShot(0, &app, [] {
        std::puts("shown");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
