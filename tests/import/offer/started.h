#pragma once

// Either program started as main() leaves it before the offer to bring the
// old program's data over, for the offer's tests.
#include "import/offer/importoffer.h"
#include "support/harness.h"
#include "support/tedoraharness.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

using oldimport::Program;

inline const QString kOption = QStringLiteral("\n[ ] Не питай повече на този компютър");
inline const QString kReminder =
    QStringLiteral("Данните на фирмата не са във файловете на старата програма: след "
                   "пренасянето ги попълнете от \"Редактиране на списъци\", бутона "
                   "\"Редакция на данните на фирмата\".");

// The report's line after an import into Fiscora.
inline const QString kReportReminder =
    QStringLiteral("Данните на фирмата не са във файловете на старата програма: попълнете ги от "
                   "\"Редактиране на списъци\", бутона \"Редакция на данните на фирмата\".");

// Either program, started with its main window shown, as main() leaves it
// before the offer.
class Started
{
public:
    explicit Started(Program program) : program_(program)
    {
        if (program == Program::Fiscora)
            fiscora_ = std::make_unique<TestProgram>();
        else
            tedora_ = std::make_unique<TedoraProgram>();
        main_ =
            fiscora_ ? fiscora_->open(QStringLiteral("Servise")) : tedora_->open(QStringLiteral("Servise"));
        EXPECT_TRUE(main_);
    }

    ProgramState& state()
    {
        return fiscora_ ? static_cast<ProgramState&>(fiscora_->state()) : tedora_->state();
    }
    ScriptedMessages& messages() { return fiscora_ ? fiscora_->messages() : tedora_->messages(); }
    QString folder() const { return fiscora_ ? fiscora_->folder() : tedora_->folder(); }
    WorkingWindow* main() const { return main_; }
    QVector<QVector<QVariant>> sql(const QString& file, const QString& statement)
    {
        return fiscora_ ? fiscora_->sql(file, statement) : tedora_->sql(file, statement);
    }
    // The offer as main() makes it once the main window is shown.
    void offer()
    {
        importoffer::offerAtStart(state(), program_);
        settle();
    }
    // The data file that holds the rows the offer looks at first.
    QString mainFile() const { return fiscora_ ? QStringLiteral("base_kasi.db") : QStringLiteral("free.db"); }
    QString mainTable() const { return fiscora_ ? QStringLiteral("Kasi_all") : QStringLiteral("tdd_spr"); }
    int mainRows()
    {
        return sql(mainFile(), "SELECT count(*) FROM " + mainTable()).value(0).value(0).toInt();
    }

private:
    Program program_;
    std::unique_ptr<TestProgram> fiscora_;
    std::unique_ptr<TedoraProgram> tedora_;
    WorkingWindow* main_ = nullptr;
};

inline QString choiceFile(const Started& p)
{
    return QDir(p.folder()).filePath(QStringLiteral("import.conf"));
}
