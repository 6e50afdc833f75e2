// SPDX-License-Identifier: Apache-2.0
#include "responder_link.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "real_calls.h"

namespace fake_ipmi {
namespace {

// A responder that stops answering must not hang the client for ever.
constexpr int kReplyTimeoutSeconds = 60;

// Two lower-case digits per byte, or "-" when there are no bytes, e.g. {0x01, 0xab} becomes
// "01ab".
std::string hex(const std::vector<uint8_t> &bytes)
{
    if (bytes.empty()) {
        return "-";
    }
    std::string text;
    char pair[3];
    for (uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

bool parseHexByte(const std::string &text, uint8_t &value)
{
    unsigned parsed = 0;
    // Reads at most two hex digits, e.g. "1a" gives 0x1a. It is used for the netfn and cmd words
    // and for each pair of data digits.
    if (std::sscanf(text.c_str(), "%2x", &parsed) != 1 || parsed > 0xFF) {
        return false;
    }
    value = static_cast<uint8_t>(parsed);
    return true;
}

// "-" means no data. An odd length such as "abc" is rejected; otherwise each two-character slice
// becomes one byte.
bool parseHexBytes(const std::string &text, std::vector<uint8_t> &bytes)
{
    bytes.clear();
    if (text == "-") {
        return true;
    }
    if (text.size() % 2 != 0) {
        return false;
    }
    for (size_t i = 0; i < text.size(); i += 2) {
        uint8_t byte = 0;
        if (!parseHexByte(text.substr(i, 2), byte)) {
            return false;
        }
        bytes.push_back(byte);
    }
    return true;
}

// A missing word leaves its string empty, and the parse then fails. For example, "RSP 0a 0b 01ff
// msgid=5" gives netfn 0x0a, cmd 0x0b, data {0x01, 0xff} and msgid 5. A fifth word without the
// "msgid=" prefix is ignored.
std::optional<Answer> parseAnswer(const std::string &line)
{
    std::istringstream words(line);
    std::string kind, netfn, cmd, data, extra;
    words >> kind >> netfn >> cmd >> data;
    Answer answer;
    if (kind != "RSP" || !parseHexByte(netfn, answer.netfn) || !parseHexByte(cmd, answer.cmd) ||
        !parseHexBytes(data, answer.data)) {
        return std::nullopt;
    }
    if (words >> extra && extra.rfind("msgid=", 0) == 0) {
        answer.msgid = std::strtol(extra.c_str() + 6, nullptr, 10);
    }
    return answer;
}

}  // namespace

std::optional<ResponderLink> ResponderLink::open(const std::string &socketPath)
{
    sockaddr_un address{};
    // The path must leave room for its terminating NUL in sun_path.
    if (socketPath.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    // The link owns fd from here on, so every early return closes the socket through the
    // destructor.
    ResponderLink link(fd);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        // Any connect failure is reported as ENOENT, whatever connect set.
        errno = ENOENT;  // no responder: as if the device did not exist
        return std::nullopt;
    }
    // With a receive timeout, a silent responder makes recv fail, so readLine returns nullopt
    // instead of hanging.
    const timeval timeout{kReplyTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    if (!link.sendLine("OPEN")) {
        errno = ENOENT;
        return std::nullopt;
    }
    const auto reply = link.readLine();
    if (!reply) {
        errno = ENOENT;
        return std::nullopt;
    }
    // "ERR 13" sets errno 13. A non-positive or unparseable code becomes EIO.
    if (reply->rfind("ERR ", 0) == 0) {
        const int code = std::atoi(reply->c_str() + 4);
        errno = code > 0 ? code : EIO;
        return std::nullopt;
    }
    if (*reply != "OK") {
        errno = EIO;
        return std::nullopt;
    }
    return std::optional<ResponderLink>(std::move(link));
}

ResponderLink::~ResponderLink()
{
    if (fd_ >= 0) {
        real::close(fd_);
    }
}

// An empty Outcome means never answered: a failed send, a closed socket, a timeout or NONE. An RSP
// line that does not parse also leaves answer empty with no refusal.
Outcome ResponderLink::request(uint8_t netfn, uint8_t cmd, const std::vector<uint8_t> &data)
{
    char head[16];
    // E.g. "REQ 0a 0b " takes 10 characters plus the NUL, well within head.
    std::snprintf(head, sizeof head, "REQ %02x %02x ", netfn, cmd);
    if (!sendLine(head + hex(data))) {
        return {};
    }
    const auto reply = readLine();
    if (!reply || *reply == "NONE") {
        return {};
    }
    if (reply->rfind("FAIL ", 0) == 0) {
        const int code = std::atoi(reply->c_str() + 5);
        return {std::nullopt, code > 0 ? code : EIO};
    }
    return {parseAnswer(*reply), 0};
}

bool ResponderLink::sendLine(const std::string &line)
{
    const std::string framed = line + "\n";
    size_t sent = 0;
    while (sent < framed.size()) {
        // MSG_NOSIGNAL turns a closed responder into an error instead of SIGPIPE. The loop resends
        // after partial writes and after EINTR.
        const ssize_t n = ::send(fd_, framed.data() + sent, framed.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Reads one byte at a time so nothing past the newline is taken from the socket. The newline is
// dropped; EOF, an error or a timeout before it discards the partial line.
std::optional<std::string> ResponderLink::readLine()
{
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t n = ::recv(fd_, &c, 1, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return std::nullopt;
        }
        if (c == '\n') {
            return line;
        }
        line += c;
    }
}

}  // namespace fake_ipmi
