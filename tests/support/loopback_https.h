// An HTTPS server of the test process on 127.0.0.1 (ephemeral port) with a self-signed
// certificate made at set-up, and a pump that delivers the signal handler's messages until a
// condition holds, waking when something is posted (no sleeps).
#pragma once

#include "quorix/system/process.h"
#include "quorix/system/system.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Quorix::Test {

struct CertificateFiles {
    std::string certificate;  // PEM
    std::string key;          // PEM
};

// A self-signed certificate for 127.0.0.1 and localhost, written as <folder>/<name>.pem and .key.
inline CertificateFiles makeLoopbackCertificate(const std::string& folder, const std::string& name) {
    CertificateFiles files{folder + "/" + name + ".pem", folder + "/" + name + ".key"};
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), long(std::hash<std::string>()(name) & 0x7fffffff));
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600L * 24 * 30);
    X509_set_pubkey(certificate, key);
    X509_NAME* subject = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
    X509_set_issuer_name(certificate, subject);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const char* const extensions[][2] = {{"subjectAltName", "IP:127.0.0.1,DNS:localhost"},
                                         {"basicConstraints", "critical,CA:TRUE"},
                                         {"keyUsage", "critical,digitalSignature,keyCertSign"}};
    for (const auto& entry : extensions)
        if (X509_EXTENSION* extension = X509V3_EXT_conf(nullptr, &context, entry[0], entry[1])) {
            X509_add_ext(certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
    X509_sign(certificate, key, EVP_sha256());
    if (FILE* out = std::fopen(files.certificate.c_str(), "w")) {
        PEM_write_X509(out, certificate);
        std::fclose(out);
    }
    if (FILE* out = std::fopen(files.key.c_str(), "w")) {
        PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(out);
    }
    X509_free(certificate);
    EVP_PKEY_free(key);
    return files;
}

// The server runs on its own threads from construction to destruction.
class LoopbackHttpsServer {
public:
    explicit LoopbackHttpsServer(const CertificateFiles& files)
        : server(files.certificate.c_str(), files.key.c_str()) {
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~LoopbackHttpsServer() {
        // stop() only reaches a server that listens already.
        while (port > 0 && !server.is_running())
            std::this_thread::yield();
        server.stop();
        thread.join();
    }
    bool valid() { return server.is_valid() && port > 0; }
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port) + path; }

    httplib::SSLServer server;
    int port = 0;

private:
    std::thread thread;
};

// Delivers what the signal handler holds, waking whenever another thread posts.
class SignalPump {
public:
    SignalPump() { SetSignalHandlerWakeUp(&SignalPump::wake, this); }
    ~SignalPump() { SetSignalHandlerWakeUp(nullptr, nullptr); }

    // True once done() holds; false when the deadline passed first.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds deadline = std::chrono::seconds(120)) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        for (;;) {
            uint64_t seen;
            {
                std::lock_guard<std::mutex> lock(mutex);
                seen = wakeups;
            }
            GetSignalHandler()->flush();
            if (done())
                return true;
            std::unique_lock<std::mutex> lock(mutex);
            if (!changed.wait_until(lock, end, [&] { return wakeups != seen; }))
                return done();
        }
    }

private:
    static void wake(void* data) {
        auto* pump = static_cast<SignalPump*>(data);
        {
            std::lock_guard<std::mutex> lock(pump->mutex);
            pump->wakeups++;
        }
        pump->changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    uint64_t wakeups = 0;
};

}  // namespace Quorix::Test
