// `check` in both programs: the folder named, else the current one, by one rule, and the
// report names the folder it checked.

#include <gtest/gtest.h>

#include <string>

#include "tests/app/run_program.h"
#include "tests/support/minimal_data.h"

namespace pelomar {
namespace {

// Runs `PROGRAM check ARGS` in `cwd`, standard output and error to files in `dir`.
test::Result run_check(const std::string& program, const std::filesystem::path& cwd,
                       const std::string& args, const test::TempDir& dir) {
    const std::string out = (dir.path() / "out.txt").string();
    const std::string err = (dir.path() / "err.txt").string();
    const std::string command = "cd " + cwd.string() + " && " + program + " check " + args + " >" +
                                out + " 2>" + err + " </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::slurp(out), test::slurp(err)};
}

TEST(CheckFolder, BothProgramsCheckTheSameFolderAndSayWhich) {
    test::TempDir top;
    const std::filesystem::path data = top.path() / "data";
    std::filesystem::create_directory(data);
    test::TempDir files;
    test::write_minimal_data_files(files);
    for (const auto& entry : std::filesystem::directory_iterator(files.path())) {
        std::filesystem::copy_file(entry.path(), data / entry.path().filename());
    }
    top.write("plain.txt", {'x'});
    test::TempDir scratch;
    const std::string checking = "Checking the data files in ";
    struct Case {
        std::filesystem::path cwd;
        std::string args;
        int status;
        std::string says;  // the report's first line, or part of the error
        const char* why;
    };
    const Case cases[] = {
        {data, "", 0, checking + data.string() + "\n", "no folder: the current one"},
        {top.path(), "", 1, checking + top.path().string() + "\n",
         "the current one even when it holds no data files, never the built data"},
        {top.path(), "data", 0, checking + data.string() + "\n", "a relative name, made absolute"},
        {top.path(), "data/", 0, checking + data.string() + "\n", "a trailing slash"},
        {data, ".", 0, checking + data.string() + "\n", "the dot"},
        {top.path(), "nowhere", 2, "directory nowhere does not exist", "a folder not there"},
        {top.path(), "plain.txt", 2, "plain.txt is not a directory", "a file, not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ": check " + c.args);
        const test::Result app = run_check(PELOMAR_BINARY, c.cwd, c.args, scratch);
        const test::Result tool = run_check(PELOMAR_CONTENT_TOOL, c.cwd, c.args, scratch);
        EXPECT_EQ(app.status, c.status) << app.err;
        EXPECT_EQ(tool.status, c.status) << tool.err;
        EXPECT_EQ(app.out, tool.out) << "the same report";
        if (c.status == 2) {
            EXPECT_NE(app.err.find("pelomar: " + c.says), std::string::npos) << app.err;
            EXPECT_NE(tool.err.find("pelomar-content: " + c.says), std::string::npos) << tool.err;
        } else {
            EXPECT_EQ(app.out.substr(0, c.says.size()), c.says);
            EXPECT_EQ(app.err + tool.err, "");
        }
    }
}

}  // namespace
}  // namespace pelomar
