#pragma once
// The bendshot program run in this process with arguments, capturing what it prints.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/BendshotMain.h"

namespace scenario {

struct RunResult {
  int code;
  std::string out, err;
};

inline RunResult RunBendshot(std::vector<std::string> args) {
  args.insert(args.begin(), "bendshot");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  auto* oldOut = std::cout.rdbuf(out.rdbuf());
  auto* oldErr = std::cerr.rdbuf(err.rdbuf());
  const int code = BendshotMain(static_cast<int>(argv.size()), argv.data());
  std::cout.rdbuf(oldOut);
  std::cerr.rdbuf(oldErr);
  return {code, out.str(), err.str()};
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ScriptRun {
  int code;
  std::string err, trace;
};

// `bendshot --headless` with its saves in `tmp`/`data`, the script (none when empty) and `extra`
// options; the trace is read back when it ends.
inline ScriptRun RunScript(const std::filesystem::path& tmp, const std::string& script,
                           std::vector<std::string> extra = {}, const std::string& data = "data") {
  std::ofstream(tmp / "script.txt") << script;
  const auto trace = tmp / "trace.jsonl";
  std::vector<std::string> args{"--headless", "--data-dir", (tmp / data).string(), "--trace", trace.string()};
  if (!script.empty()) args.insert(args.end(), {"--script", (tmp / "script.txt").string()});
  args.insert(args.end(), extra.begin(), extra.end());
  const RunResult r = RunBendshot(std::move(args));
  return {r.code, r.err, ReadFile(trace)};
}

// How many times `piece` stands in `text`.
inline std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Fails unless every piece appears in `text`, each after the one before.
inline void ExpectInOrder(const std::string& text, const std::vector<std::string>& pieces) {
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    const std::size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << piece;
    at = found + piece.size();
  }
}

}  // namespace scenario
