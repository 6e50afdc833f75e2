// SPDX-License-Identifier: Apache-2.0
// Points the platform stand-in at a simulated host for the life of the object.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace testing_support {

class SimulatedHost {
public:
    // A host described by a fixture file.
    static SimulatedHost fromFile(const std::string &path) { return SimulatedHost(path, false); }

    // A host described by the given JSON text, kept in a temporary file.
    static SimulatedHost fromJson(const std::string &json)
    {
        std::string path = (std::filesystem::temp_directory_path() / "kovsys-host-XXXXXX").string();
        const int fd = mkstemp(path.data());
        if (fd >= 0) {
            close(fd);
        }
        std::ofstream(path) << json;
        return SimulatedHost(path, true);
    }

    // A host with an empty KIX tree: no description at all.
    static SimulatedHost empty() { return SimulatedHost("", false); }

    SimulatedHost(SimulatedHost &&other) noexcept : path_(std::move(other.path_)), owned_(other.owned_)
    {
        other.active_ = false;
    }
    SimulatedHost &operator=(SimulatedHost &&) = delete;

    ~SimulatedHost()
    {
        if (!active_) {
            return;
        }
        unsetenv("KOVSYS_HOST_JSON");
        if (owned_) {
            std::filesystem::remove(path_);
        }
    }

private:
    SimulatedHost(std::string path, bool owned) : path_(std::move(path)), owned_(owned)
    {
        if (path_.empty()) {
            unsetenv("KOVSYS_HOST_JSON");
        } else {
            setenv("KOVSYS_HOST_JSON", path_.c_str(), 1);
        }
    }

    std::string path_;
    bool owned_;
    bool active_ = true;
};

}  // namespace testing_support
