// Reading designer data and server answers: the time grows with the text, not with its square.

#include <benchmark/benchmark.h>

#include <string>

#include "system/Resources.h"

namespace {

// A levels file of `objects` small stage objects, the shape a designer's file takes.
std::string WideFile(int objects) {
  std::string text = R"({"LevelsContainer":[)";
  for (int i = 0; i < objects; ++i) {
    if (i) text += ',';
    text += R"({"board":"Board)" + std::to_string(i % 7) + R"(","AiSkill":0.5,"rotation":[0,90,0]})";
  }
  return text + "]}";
}

void BM_ParseJsonWide(benchmark::State& state) {
  const std::string text = WideFile(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(engine::Resources::ParseJson(text, "levels.json"));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseJsonWide)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
