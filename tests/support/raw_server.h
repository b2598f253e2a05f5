#pragma once
// A loopback server of plain sockets that answers one connection as the test says:
// replies no HTTP server would send, or an exchange with no HTTP library in the process.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace testing_support {

// Answers one connection as `answer` says, whatever was asked: replies no HTTP server would send.
class RawServer {
public:
    using Answer = std::function<void(int client, const std::atomic<bool>& stopping)>;

    explicit RawServer(std::string reply)
        : RawServer([reply](int c, const std::atomic<bool>&) { send(c, reply.data(), reply.size(), MSG_NOSIGNAL); }) {}

    explicit RawServer(Answer answer, bool read_request = true) : answer_(std::move(answer)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        listen(fd_, 1);
        thread_ = std::thread([this, read_request] {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            std::string got;
            while (read_request && got.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                got.append(buf, size_t(n));
            }
            answer_(c, stopping_);
            close(c);
        });
    }
    ~RawServer() {
        stopping_ = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    std::string url(const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + "/x";
    }

private:
    Answer answer_;
    std::atomic<bool> stopping_{false};
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace testing_support
