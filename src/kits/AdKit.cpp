/*
 * Simulates full-screen advertisements and banners on the game clock. Each unit in units_ goes
 * from Idle through Loading and Ready to Showing and back to Idle. Calls from the game change
 * state at once but only queue what they have to report. Pump then moves the clock, ends an
 * advertisement that has run out and delivers the due events, and it is this delivery that
 * completes initialisation and loads. One full-screen advertisement at most is held in showing_,
 * whatever its format, while banners live in their own map and raise no events.
 */
#include "kits/AdKit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "system/Log.h"
#include "system/Settings.h"

namespace engine {

const char* AdFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
    case AdFormat::Banner:
      return "banner";
  }
  return "interstitial";
}

namespace {

// A designer number in [min, max]; anything else is logged and the default stays.
void ReadNumber(const Settings& settings, const char* name, double min, double max, double& out) {
  // A missing setting leaves the default without a log line. The whole text must parse, so "2s" is
  // refused because parsing stops before the end. The finite check is needed for "nan", which
  // parses and would pass both range comparisons.
  const std::optional<std::string> text = settings.Get(name);
  if (!text) return;
  double v = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, v);
  if (error != std::errc() || stop != end || !std::isfinite(v) || v < min || v > max) {
    Log::Error(fmt::format("setting {}: \"{}\" is not a number from {:g} to {:g}; the default {:g} is used", name,
                           *text, min, max, out));
    return;
  }
  out = v;
}

}  // namespace

AdKit::Config AdKit::ConfigFromSettings(const Settings& settings) {
  Config c;
  ReadNumber(settings, "ad_load_delay_seconds", 0, 3600, c.loadDelaySeconds);
  ReadNumber(settings, "ad_fill_probability", 0, 1, c.fillProbability);
  return c;
}

// Unlike the setting, a value out of range is clamped here: 1.5 becomes 1. Loads already under way
// keep the outcome drawn when they were requested.
void AdKit::SetFillProbability(double p) { config_.fillProbability = std::clamp(p, 0.0, 1.0); }

void AdKit::SetSdkKey(const std::string& key) { sdkKey_ = key; }

void AdKit::InitializeSdk() {
  if (sdkKey_.empty()) Log::Warning("ad kit: initialised without an account key");
  initRequested_ = true;
  // initDone_ changes only when this event is delivered, so a load requested before the next Pump
  // still fails as not initialised.
  Queue({now_, 0, AdFormat::Interstitial, {}, Event::What::Init, 0});
}

void AdKit::LoadInterstitial(const std::string& adUnitId) { Load(AdFormat::Interstitial, adUnitId); }
bool AdKit::IsInterstitialReady(const std::string& adUnitId) const { return IsReady(AdFormat::Interstitial, adUnitId); }
void AdKit::ShowInterstitial(const std::string& adUnitId) { Show(AdFormat::Interstitial, adUnitId); }
void AdKit::LoadRewardedAd(const std::string& adUnitId) { Load(AdFormat::Rewarded, adUnitId); }
bool AdKit::IsRewardedAdReady(const std::string& adUnitId) const { return IsReady(AdFormat::Rewarded, adUnitId); }
void AdKit::ShowRewardedAd(const std::string& adUnitId) { Show(AdFormat::Rewarded, adUnitId); }

void AdKit::Load(AdFormat format, const std::string& adUnitId) {
  Unit& unit = units_[adUnitId];
  unit.format = format;
  // One request at a time per unit, and a loaded advertisement stays until it is shown.
  if (unit.state != UnitState::Idle) return;
  // The outcome is settled at the request and only reported after the delay, so initialisation
  // finishing in between does not rescue an early load. A random number is drawn only for a
  // probability strictly between 0 and 1: at 0.25 a draw of 0.2 fills and 0.3 gives no fill.
  int error = 0;
  if (!initDone_)
    error = kAdErrorNotInitialised;
  else if (config_.fillProbability < 1 && !(config_.fillProbability > 0 && random_.Value() <= config_.fillProbability))
    error = kAdErrorNoFill;
  // A load bound to fail is Loading too, so repeated requests are dropped until its event arrives.
  // Requested at 10 with a delay of 1, it is due at 11.
  unit.state = UnitState::Loading;
  Queue({now_ + config_.loadDelaySeconds, 0, format, adUnitId, Event::What::LoadDone, error});
}

bool AdKit::IsReady(AdFormat format, const std::string& adUnitId) const {
  // Looked up with find so that asking never creates a unit; a unit loaded as the other format
  // does not count as ready.
  const auto it = units_.find(adUnitId);
  return it != units_.end() && it->second.format == format && it->second.state == UnitState::Ready;
}

void AdKit::Show(AdFormat format, const std::string& adUnitId) {
  // Tested before readiness, and the refused unit keeps its state, so one that is loaded can still
  // be shown later.
  if (showing_) {
    Queue({now_, 0, format, adUnitId, Event::What::DisplayFailed, kAdErrorAlreadyShowing});
    return;
  }
  if (!IsReady(format, adUnitId)) {
    Queue({now_, 0, format, adUnitId, Event::What::DisplayFailed, kAdErrorNotReady});
    return;
  }
  units_[adUnitId].state = UnitState::Showing;
  const bool rewarded = format == AdFormat::Rewarded;
  // The times are copied, so a later SetConfig does not change the advertisement already on
  // screen.
  showing_ = Shown{format, adUnitId, now_, rewarded ? config_.rewardedSeconds : config_.interstitialSeconds,
                   rewarded ? config_.rewardedClosableAfter : config_.interstitialClosableAfter};
  Queue({now_, 0, format, adUnitId, Event::What::Displayed, 0});
}

void AdKit::CreateBanner(const std::string& adUnitId, BannerPosition position) {
  // Creating a banner again moves it but keeps its colour and visibility.
  Banner& b = banners_[adUnitId];
  b.adUnitId = adUnitId;
  b.position = position;
}

void AdKit::SetBannerBackgroundColor(const std::string& adUnitId, Color color) {
  const auto it = banners_.find(adUnitId);
  if (it == banners_.end()) {
    Log::Warning("ad kit: background colour for banner " + adUnitId + ", which was never created");
    return;
  }
  it->second.background = color;
}

void AdKit::ShowBanner(const std::string& adUnitId) {
  const auto it = banners_.find(adUnitId);
  if (it == banners_.end()) {
    Log::Warning("ad kit: show of banner " + adUnitId + ", which was never created");
    return;
  }
  it->second.visible = true;
}

void AdKit::HideBanner(const std::string& adUnitId) {
  if (const auto it = banners_.find(adUnitId); it != banners_.end()) it->second.visible = false;
}

std::vector<AdKit::Banner> AdKit::Banners() const {
  std::vector<Banner> out;
  for (const auto& [id, b] : banners_) out.push_back(b);
  return out;
}

std::optional<AdKit::Showing> AdKit::CurrentShowing() const {
  if (!showing_) return std::nullopt;
  Showing s;
  s.format = showing_->format;
  s.adUnitId = showing_->adUnitId;
  s.elapsed = std::max(0.0, now_ - showing_->shownAt);
  s.duration = showing_->duration;
  s.closableAfter = showing_->closableAfter;
  return s;
}

bool AdKit::Close(bool force) {
  const std::optional<Showing> s = CurrentShowing();
  // With the default settings an interstitial refuses to close 0.4 seconds in and agrees from 1
  // second on; force skips that test.
  if (!s || (!force && !s->Closable())) return false;
  End(false);
  return true;
}

bool AdKit::Finish() {
  if (!showing_) return false;
  End(true);
  return true;
}

bool AdKit::Click() {
  if (!showing_) return false;
  Queue({now_, 0, showing_->format, showing_->adUnitId, Event::What::Clicked, 0});
  return true;
}

void AdKit::End(bool watched) {
  // Copied first because the reset destroys the original, whose unit id is still needed below.
  const Shown s = *showing_;
  showing_.reset();
  // The advertisement is used up: the unit must be loaded again before another show.
  units_[s.adUnitId].state = UnitState::Idle;
  // Queued ahead of Hidden with the same due time, so the lower order number makes the reward
  // arrive first.
  if (watched && s.format == AdFormat::Rewarded) Queue({now_, 0, s.format, s.adUnitId, Event::What::Reward, 0});
  Queue({now_, 0, s.format, s.adUnitId, Event::What::Hidden, 0});
}

void AdKit::Queue(Event e) {
  // Replaces the 0 that callers pass; the rising number breaks ties between events due at the same
  // time.
  e.order = nextOrder_++;
  queue_.push_back(std::move(e));
}

void AdKit::Pump(double now) {
  // The clock never runs backwards: an earlier time leaves it where it was. An advertisement shown
  // at 10 for 3 seconds ends in the first pump that reaches 13.
  now_ = std::max(now_, now);
  // An advertisement that has run its time ends as watched.
  if (showing_ && now_ + 1e-9 >= showing_->shownAt + showing_->duration) End(true);

  // Only what is due now and was queued before this pump: events queued by the handlers below
  // wait for the next one, so a handler that loads again can never spin here.
  std::vector<Event> due;
  // Read after the ending above, so the reward and hidden events of an advertisement that just ran
  // out still go out in this pump.
  const std::uint64_t last = nextOrder_;
  // Due events leave the queue before any handler runs, so handlers can add to queue_ without
  // disturbing the delivery loop.
  std::erase_if(queue_, [&](const Event& e) {
    if (e.order >= last || e.due > now_ + 1e-9) return false;
    due.push_back(e);
    return true;
  });
  // Due time outranks queueing order: a load due at 11 comes after a click made at 10.5, even if
  // the load was requested first.
  std::sort(due.begin(), due.end(),
            [](const Event& a, const Event& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
  for (const Event& e : due) {
    try {
      Deliver(e);
    } catch (const std::exception& ex) {
      Log::Error(std::string("ad kit: an event handler failed: ") + ex.what());
    } catch (...) {
      Log::Error("ad kit: an event handler failed");
    }
  }
}

void AdKit::Deliver(const Event& e) {
  using What = Event::What;
  if (e.what == What::Init) {
    // Set before the listeners run, so a handler can request a load at once and have it accepted.
    initDone_ = true;
    initialised_.Invoke();
    return;
  }
  AdFormatEvents& events = EventsOf(e.format);
  switch (e.what) {
    case What::Init:
      break;
    case What::LoadDone: {
      Unit& unit = units_[e.adUnitId];
      if (unit.state != UnitState::Loading) return;  // overtaken (a show cannot overtake a load)
      // The state changes before the listeners run, so a handler can show the loaded unit or retry
      // a failed one straight away.
      unit.state = e.errorCode == 0 ? UnitState::Ready : UnitState::Idle;
      if (e.errorCode == 0)
        events.OnAdLoadedEvent.Invoke(e.adUnitId);
      else
        events.OnAdLoadFailedEvent.Invoke(e.adUnitId, e.errorCode);
      break;
    }
    case What::DisplayFailed:
      events.OnAdDisplayFailedEvent.Invoke(e.adUnitId, e.errorCode);
      break;
    case What::Displayed:
      events.OnAdDisplayedEvent.Invoke(e.adUnitId);
      break;
    case What::Clicked:
      events.OnAdClickedEvent.Invoke(e.adUnitId);
      break;
    case What::Reward:
      events.OnAdReceivedRewardEvent.Invoke(e.adUnitId, AdReward{});
      break;
    case What::Hidden:
      events.OnAdHiddenEvent.Invoke(e.adUnitId);
      break;
  }
}

}  // namespace engine
