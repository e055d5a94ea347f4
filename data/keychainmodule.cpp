// The secret store's calls into QtKeychain, built as a module of its own (riz_keychain) that the
// program loads on the first call to the store: QtKeychain, libsecret and the GLib and crypto
// libraries behind it stay out of a program that never reaches the store.
#include "data/keychainmodule.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

using riz::TKeychainAnswer;
using riz::TKeychainOp;

// What a job left behind; shared with the job's finished handler, which may run after the
// caller stopped waiting.
struct TJobOutcome
{
    bool Finished = false;
    QKeychain::Error Error = QKeychain::NoError;
    QString Text;
};

QKeychain::Job* MakeJob(TKeychainOp op, const QString& service, const QString& secret)
{
    QKeychain::Job* job = nullptr;
    switch (op) {
    case TKeychainOp::Read:
        job = new QKeychain::ReadPasswordJob(service);
        break;
    case TKeychainOp::Write: {
        auto* write = new QKeychain::WritePasswordJob(service);
        write->setTextData(secret);
        job = write;
        break;
    }
    case TKeychainOp::Remove:
        job = new QKeychain::DeletePasswordJob(service);
        break;
    }
    return job;
}

} // namespace

extern "C" Q_DECL_EXPORT TKeychainAnswer RizKeychainCall(TKeychainOp op, const QString& service,
                                                         const QString& key, QString& secret,
                                                         int timeoutMs)
{
    // The job deletes itself once finished (auto-delete), also one whose wait ran out.
    QKeychain::Job* job = MakeJob(op, service, secret);
    job->setKey(key);
    job->setInsecureFallback(false);

    auto outcome = std::make_shared<TJobOutcome>();
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, [outcome, &loop](QKeychain::Job* j) {
        outcome->Finished = true;
        outcome->Error = j->error();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j))
            outcome->Text = read->textData();
        // The loop is gone when the caller gave up waiting; quitting it then is not possible.
        if (loop.isRunning())
            loop.quit();
    });
    // A job that answered inside start() already is not waited for.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->start();
    if (!outcome->Finished) {
        timer.start(timeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    TKeychainAnswer answer;
    if (!outcome->Finished) {
        // The handler must not touch this loop any more.
        QObject::disconnect(job, &QKeychain::Job::finished, nullptr, nullptr);
        return answer;
    }
    answer.Finished = true;
    answer.NotFound = outcome->Error == QKeychain::EntryNotFound;
    answer.Error = static_cast<int>(outcome->Error);
    if (outcome->Error == QKeychain::NoError && op == TKeychainOp::Read)
        secret = outcome->Text;
    return answer;
}
