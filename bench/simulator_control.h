// SPDX-License-Identifier: Apache-2.0
// The BMC simulator's control operations the round-trip rows need: its
// settings (latency, query profile), its request log and its resources.
#pragma once

#include <curl/curl.h>
#include <jansson.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bare_client.h"

namespace bench {

// One entry of the simulator's request log, built from the "method" and "path" members of each
// object in the array that GET /_sim/requests returns.
struct LoggedRequest {
    std::string method;
    std::string path;
};

// Every call goes through one reused curl easy handle and blocks until the reply arrives. A
// transport error, a missing status or any status of 300 or more throws std::runtime_error.
// Copying is deleted because the destructor frees the handle.
class SimulatorControl {
public:
    explicit SimulatorControl(std::string baseUrl) : baseUrl_(std::move(baseUrl)), handle_(curl_easy_init())
    {
        curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 0L);
        // Options set here stay on the handle for every request. The write callback receives the
        // std::string that send points CURLOPT_WRITEDATA at for each call.
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, collectBody);
        // Stops libcurl from using signals, which matters when the handle is used outside the main
        // thread.
        curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    }
    ~SimulatorControl() { curl_easy_cleanup(handle_); }
    SimulatorControl(const SimulatorControl &) = delete;
    SimulatorControl &operator=(const SimulatorControl &) = delete;

    // settings: a JSON object of POST /_sim/config, e.g. {"latency_ms": 20}.
    void configure(const std::string &settings) { send("POST", "/_sim/config", settings.c_str()); }
    // A missing key or a non-string value yields "": json_string_value returns NULL for anything
    // but a string, so {"latency_ms": 20} gives "" for "latency_ms".
    std::string setting(const char *name)
    {
        json_t *config = sendJson("GET", "/_sim/config");
        const char *value = json_string_value(json_object_get(config, name));
        // The value points into config, so it is copied before json_decref releases it.
        std::string text = value != nullptr ? value : "";
        json_decref(config);
        return text;
    }
    void clearLog() { send("DELETE", "/_sim/requests"); }
    // Entries keep the order of the returned array. A reply that is not an array gives an empty
    // vector, because json_array_foreach runs no iterations over it.
    std::vector<LoggedRequest> log()
    {
        json_t *requests = sendJson("GET", "/_sim/requests");
        std::vector<LoggedRequest> entries;
        size_t index;
        json_t *request;
        json_array_foreach(requests, index, request)
        {
            entries.push_back({json_string_value(json_object_get(request, "method")),
                               json_string_value(json_object_get(request, "path"))});
        }
        // The strings were already copied into entries, so releasing the array here is fine.
        json_decref(requests);
        return entries;
    }
    // The caller owns the returned resource.
    json_t *resource(const std::string &uri) { return sendJson("GET", "/_sim/resource?path=" + uri); }
    // The body is sent as the PUT payload. The uri is appended to the query string exactly as
    // given.
    void setResource(const std::string &uri, const std::string &body)
    {
        send("PUT", "/_sim/resource?path=" + uri, body.c_str());
    }

    // Emits one event of this record (POST /_sim/events).
    void emitEvent(const std::string &record) { send("POST", "/_sim/events", record.c_str()); }
    // A fault on the open event streams: "drop", "stall", "resume", "restart".
    void streamFault(const std::string &fault) { send("POST", "/_sim/streams/" + fault, "{}"); }
    // Reads the "open" member. If it is missing or not an integer, json_integer_value gives 0.
    size_t openStreams()
    {
        json_t *streams = sendJson("GET", "/_sim/streams");
        const size_t open = static_cast<size_t>(json_integer_value(json_object_get(streams, "open")));
        json_decref(streams);
        return open;
    }

private:
    // Every per-request option is set again on each call, because values from the previous call
    // stay on the shared handle otherwise.
    std::string send(const char *method, const std::string &path, const char *body = nullptr)
    {
        std::string answer;
        const std::string url = baseUrl_ + path;
        curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
        // A null body clears any payload left over from an earlier POST or PUT.
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, body);
        // With no body this goes back to GET. With a body, POSTFIELDS makes the request a POST,
        // and CUSTOMREQUEST below then replaces the verb, e.g. PUT for setResource.
        curl_easy_setopt(handle_, CURLOPT_HTTPGET, body == nullptr ? 1L : 0L);
        curl_easy_setopt(handle_, CURLOPT_CUSTOMREQUEST, method);
        // answer is local, so the write target is valid only for this perform.
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &answer);
        long status = 0;
        // For example, a 404 from an unknown path throws "simulator control failed: GET
        // /_sim/...".
        if (curl_easy_perform(handle_) != CURLE_OK ||
            curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status >= 300) {
            throw std::runtime_error(std::string("simulator control failed: ") + method + " " + path);
        }
        return answer;
    }
    // The caller owns the returned reference and must json_decref it, as setting, log and
    // openStreams do.
    json_t *sendJson(const char *method, const std::string &path)
    {
        const std::string text = send(method, path);
        // An empty or malformed body yields nullptr and throws.
        json_t *json = json_loadb(text.data(), text.size(), 0, nullptr);
        if (json == nullptr) {
            throw std::runtime_error("simulator control answered no JSON: " + path);
        }
        return json;
    }

    // Every path, e.g. "/_sim/config", is appended to this prefix.
    std::string baseUrl_;
    CURL *handle_;
};

}  // namespace bench
