#include "data/secretstore.h"

#include "platform/text.h"
#include "platform/trace.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <algorithm>
#include <memory>

namespace riz {
namespace {

// What a job left behind; shared with the job's finished handler, which may run after the
// caller stopped waiting.
struct TJobOutcome
{
    bool Finished = false;
    QKeychain::Error Error = QKeychain::NoError;
    QString Text;
};

ISecretStore::TResult RunJob(QKeychain::Job* job, int timeoutMs, const char* what,
                             std::string* secret = nullptr)
{
    if (!QCoreApplication::instance()) {
        delete job;
        return ISecretStore::TResult::Failed;
    }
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
    if (!outcome->Finished) {
        // The handler must not touch this loop any more.
        QObject::disconnect(job, &QKeychain::Job::finished, nullptr, nullptr);
        Trace(std::string("secret store: no answer to ") + what);
        return ISecretStore::TResult::Failed;
    }
    switch (outcome->Error) {
    case QKeychain::NoError:
        if (secret)
            *secret = FromQString(outcome->Text);
        return ISecretStore::TResult::Ok;
    case QKeychain::EntryNotFound:
        return ISecretStore::TResult::NotFound;
    default:
        // The error text names the store's trouble, never the secret.
        Trace(std::string("secret store: ") + what + " failed (" +
              std::to_string(static_cast<int>(outcome->Error)) + ")");
        return ISecretStore::TResult::Failed;
    }
}

} // namespace

ISecretStore::TResult ISecretStore::Probe()
{
    std::string ignored;
    return Read(kProbeKey, ignored);
}

TKeychainSecretStore::TKeychainSecretStore(std::string service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs)
{}

ISecretStore::TResult TKeychainSecretStore::Read(const std::string& key, std::string& secret)
{
    auto* job = new QKeychain::ReadPasswordJob(ToQString(m_service));
    job->setKey(ToQString(key));
    job->setInsecureFallback(false);
    return RunJob(job, m_timeoutMs, "read", &secret);
}

ISecretStore::TResult TKeychainSecretStore::Write(const std::string& key, const std::string& secret)
{
    auto* job = new QKeychain::WritePasswordJob(ToQString(m_service));
    job->setKey(ToQString(key));
    job->setInsecureFallback(false);
    job->setTextData(ToQString(secret));
    return RunJob(job, m_timeoutMs, "write");
}

ISecretStore::TResult TKeychainSecretStore::Remove(const std::string& key)
{
    auto* job = new QKeychain::DeletePasswordJob(ToQString(m_service));
    job->setKey(ToQString(key));
    job->setInsecureFallback(false);
    const TResult r = RunJob(job, m_timeoutMs, "remove");
    return r == TResult::NotFound ? TResult::Ok : r;
}

ISecretStore::TResult TKeychainSecretStore::Probe()
{
    auto* job = new QKeychain::ReadPasswordJob(ToQString(m_service));
    job->setKey(QString::fromLatin1(kProbeKey));
    job->setInsecureFallback(false);
    std::string ignored;
    return RunJob(job, std::min(m_timeoutMs, kProbeTimeoutMs), "probe", &ignored);
}

} // namespace riz
