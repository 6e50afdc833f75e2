// SPDX-License-Identifier: Apache-2.0
// A service of the client layer on a simulator, released at the end of the
// test, and the plain GET the read-ahead tests compare with.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "redfish/client/client.h"
#include "redfish/client/service.h"
#include "redfish/client/exchange_policy.h"
#include "support/bmc_simulator.h"

namespace redfish_client_test {

class ClientSession {
public:
    explicit ClientSession(const testing_support::BmcSimulator &simulator, const std::string &pin = "")
        : service_(redfish::makeService(simulator.url().c_str(), nullptr, nullptr))
    {
        if (service_) {
            service_->setCertificateFingerprint(pin);
        }
    }
    ClientSession(const ClientSession &) = delete;
    ClientSession &operator=(const ClientSession &) = delete;

    redfish::Service &service() { return *service_; }

    // Status of a plain GET (a kept answer when one is at hand; 0 when none
    // came), the body it read and how it ended.
    uint16_t get(const std::string &uri, std::string *body = nullptr, redfish::ExchangeRecord *record = nullptr)
    {
        redfish::Outcome outcome = redfish::exchange(*service_, "GET", uri, nullptr);
        if (record != nullptr) {
            *record = outcome.exchange;
        }
        if (body != nullptr) {
            body->clear();
            if (outcome.payload) {
                char *text = json_dumps(outcome.payload->json, JSON_SORT_KEYS);
                *body = text != nullptr ? text : "";
                std::free(text);
            }
        }
        return outcome.status;
    }

private:
    redfish::ServicePtr service_;
};

}  // namespace redfish_client_test
