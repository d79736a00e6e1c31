#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Copy B of Fiscora: the main window in a process of its own (the
// fiscora_secondcopy driver) on a program folder, driven command by command.
// Each call waits for the copy's answer; an answer that reports an error, or
// none at all, fails the test.
class SecondCopy
{
public:
    // Starts the copy; it shows the last contract, as at a start of Fiscora.
    explicit SecondCopy(const QString& folder);
    // Asks the copy to quit and waits for it.
    ~SecondCopy();
    SecondCopy(const SecondCopy&) = delete;
    SecondCopy& operator=(const SecondCopy&) = delete;

    bool ready() const { return ready_; }
    // The copy's process, and its end by SIGKILL, as a power cut or a
    // killed program ends it: whatever it was doing stops there.
    qint64 pid() const { return process_.processId(); }
    void kill();

    // The number jump: N typed into Search_dg, then Search_dog.
    void show(int number);
    void set(const QString& box, const QString& text);
    void click(const QString& button);
    QString text(const QString& control);
    bool checked(const QString& box);
    // The messages shown since the last call.
    QStringList messages();
    // Queues the answer to the next question the copy asks.
    void answerNext(bool yes);
    // Opens (or raises) the window `name` of the copy; later calls drive it.
    void open(const QString& name);

    // A command whose answer is taken later by answer(), so that the test can
    // work copy A meanwhile.
    void send(const QStringList& command);
    // The values of the answer to the command sent.
    QStringList answer();

private:
    QStringList ask(const QStringList& command);
    // The next line of the copy's output; empty, with the test failed, when
    // the copy ends or says nothing for a long time.
    QString readLine();

    QProcess process_;
    bool ready_ = false;
};
