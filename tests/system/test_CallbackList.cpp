/*
 * Exercises a handler list through its public calls: adding, removing, invoking and counting. A
 * Screen counts how often its members run, so the tests tell from the counters which entries an
 * Invoke reached. Entries are added by object and member, as a free function or as a lambda, and a
 * lambda is removed by the token that Add returned.
 */
#include <gtest/gtest.h>

#include "system/CallbackList.h"

using engine::CallbackList;

namespace {

struct Screen {
  CallbackList<>* list = nullptr;
  int calls = 0;
  void OnReward() { ++calls; }
  // Needs list to be set before the first call, since it removes through that pointer while Invoke
  // is still running.
  void OnRewardOnce() {
    ++calls;
    list->Remove<&Screen::OnRewardOnce>(this);  // a handler that removes itself when it runs
  }
};

int freeCalls = 0;
void FreeHandler() { ++freeCalls; }

}  // namespace

TEST(CallbackList, RemoveThenAddLeavesAHandlerListedOnce) {
  CallbackList<> list;
  Screen s;
  for (int i = 0; i < 3; ++i) {
    // On the first pass nothing is listed yet, so Remove must cope with a missing handler.
    list.Remove<&Screen::OnReward>(&s);
    list.Add<&Screen::OnReward>(&s);
  }
  EXPECT_EQ(list.Count(), 1u);
  list.Invoke();
  EXPECT_EQ(s.calls, 1);
}

TEST(CallbackList, IdentityIsTheObjectAndTheMember) {
  CallbackList<> list;
  Screen a, b;
  list.Add<&Screen::OnReward>(&a);
  list.Add<&Screen::OnReward>(&b);
  list.Add<&Screen::OnReward>(&a);  // added twice: listed twice
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_FALSE(list.Remove<&Screen::OnRewardOnce>(&a)) << "another member of the same object is another handler";
  // Takes out one of the two entries for a, so a and b are each called once below.
  EXPECT_TRUE(list.Remove<&Screen::OnReward>(&a));
  list.Invoke();
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 1);
}

TEST(CallbackList, AHandlerRemovingItselfRunsOnceAndTheRestStillRun) {
  CallbackList<> list;
  Screen once, other;
  once.list = &list;
  list.Add<&Screen::OnRewardOnce>(&once);
  list.Add<&Screen::OnReward>(&other);
  list.Invoke();
  list.Invoke();
  EXPECT_EQ(once.calls, 1);
  EXPECT_EQ(other.calls, 2);
}

TEST(CallbackList, HandlersAddedDuringAnInvocationRunFromTheNextOne) {
  CallbackList<int> list;
  std::vector<int> seen;
  list.Add([&](int v) {
    seen.push_back(v);
    if (v == 1) list.Add([&](int w) { seen.push_back(100 + w); });
  });
  list.Invoke(1);
  list.Invoke(2);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 102}));
}

TEST(CallbackList, TokensAndFreeFunctions) {
  CallbackList<> list;
  int lambdaCalls = 0;
  const auto token = list.Add([&] { ++lambdaCalls; });
  list.Add<&FreeHandler>();
  // The counter outlives the test, so it is reset to keep a repeated run in the same process
  // correct.
  freeCalls = 0;
  list.Invoke();
  EXPECT_TRUE(list.Remove(token));
  EXPECT_FALSE(list.Remove(token));
  EXPECT_TRUE(list.Remove<&FreeHandler>());
  list.Invoke();
  EXPECT_EQ(lambdaCalls, 1);
  EXPECT_EQ(freeCalls, 1);
  EXPECT_TRUE(list.Empty());
}

TEST(CallbackList, RemoveAllOfAnObject) {
  CallbackList<> list;
  Screen a, b;
  list.Add<&Screen::OnReward>(&a);
  list.Add<&Screen::OnRewardOnce>(&a);
  list.Add<&Screen::OnReward>(&b);
  list.RemoveAllOf(&a);
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_TRUE(list.Contains<&Screen::OnReward>(&b));
}
