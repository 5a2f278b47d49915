// The secure store's read path over a stored value anyone could have edited: the value form of
// each mode, the list form, and the AES texts of the server data. Reading never raises; the
// raising forms raise only engine::CryptoError.

#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "persistence/ScurityCore.h"
#include "system/Crypto.h"
#include "system/PrefsStore.h"

namespace {

using Mode = MetaData::ScurityType;

template <class F>
void MayRefuse(F&& f) {
  try {
    f();
  } catch (const engine::CryptoError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::unique_ptr<engine::PrefsStore> store = [] {
    auto s = engine::PrefsStore::OpenInMemory();
    engine::PrefsStore::SetCurrent(s.get());
    return s;
  }();
  static Mode mode = Mode::DES3;
  ScurityCore::SetModeProvider([] { return std::optional<Mode>(mode); });

  const std::string stored(fuzz::Text(data, size));
  store->SetString("ItemPlayer", stored);
  const ScurityCore core;
  for (const Mode m : {Mode::None, Mode::DES, Mode::DES3}) {
    mode = m;
    const std::string read = core.Reading("ItemPlayer");
    const std::vector<std::string> parts = core.ReadingList("ItemPlayer");
    fuzz::Check(!parts.empty(), "a list has at least one part");
    core.ChickingWithfalseValue("ItemPlayer");
    MayRefuse([&] {
      // A value that deciphers is the value form of its text.
      const std::string text = core.DecipherIn(m, stored);
      if (m != Mode::None) fuzz::Check(core.EncipherIn(m, text) == stored, "value form round trip");
    });
  }
  const std::vector<std::uint8_t> key(32, 7), iv(16, 3);
  MayRefuse([&] { core.DecryptString(stored, key, iv); });
  MayRefuse([&] { core.DecryptionDataServer(stored); });
  MayRefuse([&] { core.DES3Decryptions(stored); });
  return 0;
}
