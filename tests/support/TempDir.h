#pragma once
// A fresh folder under the system temp folder for one test, removed with everything in it at
// scope end; and an environment variable set for one scope.

#include <stdlib.h>

#include <string>

#include "system/TempFolder.h"

namespace testing_support {

class TempDir : public engine::TempFolder {
 public:
  TempDir() : TempFolder("bendshot-test") {}
};

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old, hadOld_ = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (hadOld_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace testing_support
