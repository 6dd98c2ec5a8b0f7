// Run by hand: build/bench/tavren_ssh_bench (as root: it starts sshd on 127.0.0.1).
#include "connections/ssh/SSHClient.h"
#include "connections/ssh/SSHKeyImport.h"
#include "connections/ssh/SSHKeyStore.h"

#include "platform/InMemorySecretStore.h"

#include "SSHServer.h"
#include "SSHToolRunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>

#include <sys/resource.h>

using namespace tavren;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 fileSize = 100 * 1024 * 1024;

struct Peer {
    QTemporaryDir dir;
    InMemorySecretStore store;
    InMemorySecretStore legacy;
    SSHServer server;
    QString file;
    QString clientKey;
    bool ready = false;

    Peer()
    {
        SecretStore::replaceForTesting(&store, &legacy);
        if (!SSHKeyStore::generateLoginKey())
            return;
        server.authorize(*SSHKeyStore::loginPublicKeyLine());
        // OpenSSH's client logs in with the same key, written out as a file for it.
        clientKey = dir.filePath(u"id_ed25519"_s);
        QFile key(clientKey);
        key.open(QIODevice::WriteOnly);
        key.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        key.write(SSHKeyStore::loadLoginKey()->openSSHPrivateKeyText());
        key.close();
        // Printable bytes, so that nothing in the remote terminal reacts to them.
        file = dir.filePath(u"payload"_s);
        QFile payload(file);
        payload.open(QIODevice::WriteOnly);
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (char& c : block)
            c = char(' ' + QRandomGenerator::global()->bounded(95));
        for (qint64 written = 0; written < fileSize; written += block.size())
            payload.write(block);
        payload.close();
        ready = server.start();
    }
    ~Peer() { SecretStore::replaceForTesting(nullptr, nullptr); }
};

Peer& peer()
{
    static Peer instance;
    return instance;
}

// Runs the event loop until the client's connected state is `connected`, without spinning.
double seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

bool waitForConnected(SSHClient& client, bool connected, int timeoutMs)
{
    if (client.isConnected() == connected)
        return true;
    QEventLoop loop;
    QObject::connect(&client, &SSHClient::isConnectedChanged, &loop, [&](bool now) {
        if (now == connected)
            loop.quit();
    });
    client.onConnectionFailed = [&] { loop.quit(); };
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return client.isConnected() == connected;
}

// The whole file through our client: login, shell, a raw terminal and `cat`, timed from connect() to
// the end of the session, as OpenSSH's run below is timed from its start to its exit.
void BM_SSHClientCat(benchmark::State& state)
{
    Peer& p = peer();
    if (!p.ready) {
        state.SkipWithError("sshd did not start");
        return;
    }
    qint64 total = 0;
    double processCPU = 0;
    for (auto _ : state) {
        SSHClient client;
        qint64 received = 0;
        client.onDataReceived = [&](const QByteArray& bytes) { received += bytes.size(); };
        rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        auto start = std::chrono::steady_clock::now();
        client.connect(u"127.0.0.1"_s, p.server.port(), u"root"_s, {});
        if (!waitForConnected(client, true, 10000)) {
            state.SkipWithError("no login");
            return;
        }
        client.send(("stty raw -echo; cat " + p.file + "; exit\n").toUtf8());
        waitForConnected(client, false, 120000);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        processCPU += seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime)
            - seconds(before.ru_stime);
        total += received;
        if (received < fileSize)
            state.SkipWithError("short output");
    }
    state.SetBytesProcessed(total);
    // Both threads of the client, per run: how much of the time is ours rather than the server's.
    state.counters["client_cpu_s"] = processCPU / double(state.iterations());
}
BENCHMARK(BM_SSHClientCat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// OpenSSH's client to the same sshd, with the same key, with (-tt) and without a terminal.
void BM_OpenSSHCat(benchmark::State& state)
{
    Peer& p = peer();
    if (!p.ready) {
        state.SkipWithError("sshd did not start");
        return;
    }
    const bool terminal = state.range(0) != 0;
    for (auto _ : state) {
        QStringList arguments = { u"-i"_s, p.clientKey, u"-p"_s, QString::number(p.server.port()), u"-o"_s,
            u"StrictHostKeyChecking=no"_s, u"-o"_s, u"UserKnownHostsFile=/dev/null"_s, u"-o"_s,
            u"LogLevel=ERROR"_s };
        if (terminal)
            arguments << u"-tt"_s;
        arguments << u"root@127.0.0.1"_s << (terminal ? u"stty raw -echo; cat "_s : u"cat "_s) + p.file;
        // Counted by wc in a pipe, as a terminal would take it, not gathered in our memory.
        QString command = u"ssh"_s;
        for (const QString& argument : arguments)
            command += u" '"_s + argument + u"'"_s;
        auto start = std::chrono::steady_clock::now();
        ToolResult result = runTool(u"sh"_s, { u"-c"_s, command + u" | wc -c"_s }, {}, 120000);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (result.out.trimmed().toLongLong() < fileSize)
            state.SkipWithError("short output");
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
}
BENCHMARK(BM_OpenSSHCat)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

struct EncryptedKey {
    QTemporaryDir dir;
    QString path;
    QString text;
    EncryptedKey()
    {
        path = dir.filePath(u"key"_s);
        runTool(u"ssh-keygen"_s,
            { u"-q"_s, u"-t"_s, u"ed25519"_s, u"-a"_s, u"64"_s, u"-Z"_s, u"aes256-ctr"_s, u"-N"_s,
                u"bench passphrase"_s, u"-f"_s, path });
        text = QString::fromUtf8(readFileBytes(path));
    }
};

EncryptedKey& encryptedKey()
{
    static EncryptedKey key;
    return key;
}

void BM_ImportEncryptedKey(benchmark::State& state)
{
    const QString& text = encryptedKey().text;
    for (auto _ : state) {
        auto result = SSHKeyImport::importKey(text, u"bench passphrase"_s);
        if (!result.ok())
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ImportEncryptedKey)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_SSHKeygenDecrypt(benchmark::State& state)
{
    const QString& path = encryptedKey().path;
    for (auto _ : state) {
        ToolResult result
            = runTool(u"ssh-keygen"_s, { u"-y"_s, u"-P"_s, u"bench passphrase"_s, u"-f"_s, path });
        if (!result.ok())
            state.SkipWithError("ssh-keygen failed");
    }
}
BENCHMARK(BM_SSHKeygenDecrypt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
