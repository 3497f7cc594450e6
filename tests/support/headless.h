// Running a program binary in the headless host from a test: a script, a
// fresh temporary folder for the registry file, XDG_RUNTIME_DIR and
// XDG_CONFIG_HOME, and what the process printed and its exit status.
//
//   HeadlessResult r = RunHeadless(VZ_DEMO_BIN, "tap 10 40\nprint focus\n");
//   EXPECT_EQ(r.status, 0);
//   EXPECT_EQ(r.out, "focus: 100\n");
//
// Several runs can share one folder (settings kept from run to run), and a
// run can be started and waited for separately (copies at the same time).
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct HeadlessResult {
    int status;        // exit status; 128 + N for a process ended by signal N
    std::string out;   // standard output
    std::string err;   // standard error
};

// A new folder with run/ (mode 0700) and config/ inside; "" on failure.
std::string HeadlessMakeDir();
// Removes the folder and everything in it.
void HeadlessRemoveDir(const std::string& dir);

typedef std::vector<std::pair<std::string, std::string>> HeadlessEnv;

struct HeadlessProcess {
    pid_t pid;
    int outFd;
    int errFd;
    std::string script;   // the script's file, removed once the process has ended
};

// Starts binary with VAZUVEVO2_HOST=headless, VAZUVEVO2_SCRIPT=dir/script-N
// holding script, VAZUVEVO2_REGISTRY=dir/registry.reg,
// XDG_RUNTIME_DIR=dir/run, XDG_CONFIG_HOME=dir/config, plus env (which may
// override any of them; an empty value unsets the variable).
HeadlessProcess HeadlessStart(const std::string& binary, const std::string& script, const std::string& dir,
                              const HeadlessEnv& env = {});
// Collects the output and waits; a process still running after
// timeoutSeconds is killed (status 128 + SIGKILL). The script's file goes:
// left beside the registry file, thousands of them (a benchmark's runs)
// would slow every start that looks through that folder.
HeadlessResult HeadlessWait(HeadlessProcess process, int timeoutSeconds = 60);

// Start and wait in one, in dir, or in a fresh folder removed afterwards
// when dir is empty.
HeadlessResult RunHeadless(const std::string& binary, const std::string& script, const std::string& dir = "",
                           const HeadlessEnv& env = {});

// Starts binary as HeadlessStart does and waits for the first line of its
// standard output, then for its end: the seconds from the start to that
// line, or a negative number when no line came or it did not end with 0.
double HeadlessSecondsToFirstLine(const std::string& binary, const std::string& script, const std::string& dir,
                                  const HeadlessEnv& env = {});
