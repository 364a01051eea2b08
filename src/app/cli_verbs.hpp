// Internal to the command line: the verbs other than the daemon, and the exit statuses.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/engine.hpp"
#include "app/polling_cycle.hpp"
#include "reading/import_list.hpp"
#include "text/dates.hpp"

namespace varnok::app {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;          // a mistake on the command line
inline constexpr int kExitNothingToRead = 3;  // once: no file was waiting
inline constexpr int kExitConfig = 78;        // EX_CONFIG: the settings must be mended first

// How a start-up that went wrong ends the program: a settings error is not worth a restart.
inline int startupFailure(const StartupResult& started) { return started.configError ? kExitConfig : kExitFailed; }

// The reader options of reader.conf, in one line for people.
std::string readerOptions(const ReaderConf& conf);
// What check prints: where the settings came from and what they are.
void printSettings(const StartupResult& started, const Engine& engine, const std::filesystem::path& profileDir);

int runOnce(PollingCycle& cycle, const Engine& engine);
int runDrain(PollingCycle& cycle, const Engine& engine);
int runHashCode();
int runParse(const std::vector<std::string>& files, bool pretty, const text::Date& today, const air::Books& books);

// status: what was read, what failed and why, what the reader waits for. Reads only.
int runStatus(Engine& engine, bool json, int days, bool foreign);

// list and show: the import list, newest first with its filters, and one file with its record.
int runList(Engine& engine, const reading::ImportFilter& filter, bool json);
int runShow(Engine& engine, std::int64_t id, bool json);

}  // namespace varnok::app
