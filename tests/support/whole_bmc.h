// SPDX-License-Identifier: Apache-2.0
// One simulated BMC behind both of the library's ways in: Redfish over HTTPS
// and IPMI through the fake device, sharing its accounts (whole_bmc.py).
// A suite keeps one running and resets it between tests.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

struct WholeBmcOptions {
    std::string tree = "dell";
    std::string host = "127.0.0.1";
    int port = 0;  // 0: a free one
    std::string user = "admin";
    std::string password = "Sim-Admin-1";
};

struct Request {
    std::string method;
    std::string path;  // without the query
    std::string body;
    long status = 0;
};

class WholeBmc {
public:
    // Starts the BMC and points FAKE_IPMI_SOCKET at it; throws when it does not come up.
    explicit WholeBmc(WholeBmcOptions options = {});
    ~WholeBmc();
    WholeBmc(const WholeBmc &) = delete;
    WholeBmc &operator=(const WholeBmc &) = delete;

    const std::string &url() const { return url_; }
    const WholeBmcOptions &options() const { return options_; }

    // Both sides afresh: the Redfish tree as at start, IPMI in the script's state.
    void reset(const std::string &ipmiScript = R"({"vendor": "dell"})");
    // The next `count` Redfish logins of user are refused.
    void refuseLogins(const std::string &user, int count);
    // IPMI requests since the last reset, "netfn cmd data..." in hex.
    std::vector<std::string> ipmiRequests() const;

    // The Redfish control API (see bmc-simulator/README.md).
    std::string control(const std::string &method, const std::string &path, const std::string &body = "");
    std::vector<Request> requests();
    void clearRequests() { control("DELETE", "/_sim/requests"); }
    void addFault(const std::string &faultJson) { control("POST", "/_sim/faults", faultJson); }
    std::string resource(const std::string &uriPath);
    void setResource(const std::string &uriPath, const std::string &json);

    // A Redfish request as the BMC's administrator; returns the body.
    std::string asAdministrator(const std::string &method, const std::string &uriPath, const std::string &body = "");
    // The UserName of every account on the Redfish side.
    std::vector<std::string> accountNames();

private:
    std::string ipmiLine(const std::string &line);
    std::string send(const std::string &method, const std::string &path, const std::string &body, bool authenticate);

    WholeBmcOptions options_;
    std::string directory_;
    std::string socketPath_;
    std::string logPath_;
    std::string passwordFile_;
    std::string url_;
    pid_t pid_ = -1;
};

}  // namespace testing_support
