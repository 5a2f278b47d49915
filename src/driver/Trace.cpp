/*
 * Writes what happens in a run as one JSON object a line. The Follow methods add listeners to the
 * log, the preferences store, the kits and the game's own event lists, and those listeners pass
 * their fields to Write, which puts frame, time and kind in front and escapes the rest. The
 * listeners hold a pointer to the trace, so their tokens are kept and the destructor removes them.
 * Without an output stream Write returns at once, and the listeners whose fields cost more to
 * build check enabled() first.
 */
#include "driver/Trace.h"

#include <cmath>

#include "engine/AudioSource.h"
#include "engine/GameObject.h"
#include "engine/Panel.h"
#include "engine/World.h"
#include "kits/ServiceKits.h"
#include "level/LevelEvents.h"
#include "level/MusicControl.h"
#include "services/AdKitBridge.h"
#include "system/Log.h"
#include "system/PrefsStore.h"
#include "system/TextEscape.h"

namespace driver {

using nlohmann::ordered_json;

namespace {

// Stored values and script texts reach the trace as they are; a byte that is not UTF-8 is
// written as "\xNN" rather than replaced, so the line still says what was there.
ordered_json Escaped(const ordered_json& value) {
  // dump() throws on a string that is not valid UTF-8, so strings at any depth have to pass
  // through here before a line is written. Numbers, booleans and null are returned unchanged.
  if (value.is_string()) return engine::EscapeInvalidUtf8(value.get_ref<const std::string&>());
  if (value.is_array()) {
    ordered_json out = ordered_json::array();
    for (const auto& e : value) out.push_back(Escaped(e));
    return out;
  }
  if (value.is_object()) {
    ordered_json out = ordered_json::object();
    // Keys are escaped like values, and an ordered_json object keeps them in the order they came.
    for (const auto& [k, v] : value.items()) out[engine::EscapeInvalidUtf8(k)] = Escaped(v);
    return out;
  }
  return value;
}

const char* LevelName(engine::LogLevel level) {
  switch (level) {
    case engine::LogLevel::Info:
      return "info";
    case engine::LogLevel::Warning:
      return "warning";
    case engine::LogLevel::Error:
      return "error";
  }
  return "info";
}

// Millimetres are plenty for a trace, and keep it readable.
ordered_json Point(const engine::Vector3& p) {
  // Rounded after widening to double, so a float 0.1 is written as 0.1 and not with the digits
  // that widening adds, and 1.23456 becomes 1.235.
  const auto r = [](float v) { return std::round(static_cast<double>(v) * 1000.0) / 1000.0; };
  return ordered_json::array({r(p.x), r(p.y), r(p.z)});
}

// Gives JSON null for a change without a value. Otherwise the value is an int or a string, and
// std::get would throw for a third type, so a new stored type needs a case here.
ordered_json PrefValue(const engine::PrefsChange& change) {
  if (!change.value) return nullptr;
  if (const int* i = std::get_if<int>(&*change.value)) return *i;
  return std::get<std::string>(*change.value);
}

}  // namespace

Trace::~Trace() {
  engine::Log::Listeners().Remove(logToken_);
  // The store and the kits are reached through pointers that stay null until they are followed, so
  // a trace that followed neither skips them. The other lists are reached through static
  // functions.
  if (store_) store_->Changes().Remove(prefsToken_);
  if (kits_) {
    kits_->appAnalytics().Events().Remove(appEventToken_);
    kits_->eventAnalytics().Events().Remove(eventToken_);
    kits_->publisherKit().Calls().Remove(kitToken_);
    kits_->pushKit().Notices().Remove(pushToken_);
  }
  engine::Panel::Events().Remove(panelToken_);
  AdKitBridge::Notices().Remove(adToken_);
  engine::AudioSource::Events().Remove(soundToken_);
  LevelEvents::OnStarted().Remove(startedToken_);
  LevelEvents::OnGoal().Remove(goalToken_);
  LevelEvents::OnEnded().Remove(endedToken_);
  LevelEvents::OnShot().Remove(shotToken_);
}

void Trace::Write(std::string_view kind, const ordered_json& fields) {
  if (!out_) return;
  ordered_json line;
  // ordered_json keeps the order of insertion, so these three come first on the line. A field that
  // shares one of their names would replace its value instead of being added.
  line["frame"] = world_.time().frameCount;
  // Microseconds are plenty and keep the numbers short and stable.
  line["t"] = std::round(world_.time().time * 1e6) / 1e6;
  line["kind"] = kind;
  for (const auto& [k, v] : fields.items()) line[engine::EscapeInvalidUtf8(k)] = Escaped(v);
  *out_ << line.dump() << '\n';
  // Flushed line by line, so a run that stops abruptly still leaves the lines written up to then.
  out_->flush();
}

void Trace::FollowLog() {
  logToken_ = engine::Log::Listeners().Add([this](const engine::LogLine& line) {
    if (enabled()) Write("log", {{"level", LevelName(line.level)}, {"text", line.text}});
  });
}

void Trace::FollowStore(engine::PrefsStore& store) {
  // Kept for the destructor, which needs the store again to take the listener off its list.
  store_ = &store;
  prefsToken_ = store.Changes().Add([this](const engine::PrefsChange& change) {
    if (!enabled()) return;  // the fields are built for the trace alone
    ordered_json fields{{"op", change.op}};
    // Key and value are left out when the change has none, so a reader of the trace must not
    // expect them in each "pref" line.
    if (!change.key.empty()) fields["key"] = change.key;
    if (change.value) fields["value"] = PrefValue(change);
    Write("pref", fields);
  });
}

void Trace::FollowKits(engine::ServiceKits& kits) {
  kits_ = &kits;
  // One listener serves both analytics kits, so their events share the kind "event". Each list
  // gives its own token, and both are needed to remove it.
  const auto traceEvent = [this](const engine::AnalyticsEvent& e) {
    if (enabled()) Write("event", e.TraceFields());
  };
  appEventToken_ = kits.appAnalytics().Events().Add(traceEvent);
  eventToken_ = kits.eventAnalytics().Events().Add(traceEvent);
  kitToken_ =
      kits.publisherKit().Calls().Add([this](const engine::PublisherKitCall& c) { Write("kit", c.TraceFields()); });
  pushToken_ = kits.pushKit().Notices().Add([this](const engine::PushNotice& n) {
    ordered_json fields{{"what", n.what}};
    // Written when there is an answer at all: a missing "allowed" is not the same as false.
    if (n.allowed) fields["allowed"] = *n.allowed;
    Write("push", fields);
  });
}

void Trace::FollowGame() {
  // Panel events come with a flag, so showing and hiding give lines of the same shape.
  panelToken_ = engine::Panel::Events().Add([this](const engine::GameObject& o, bool shown) {
    Write("ui", {{"name", o.name()}, {"shown", shown}});
  });
  adToken_ = AdKitBridge::Notices().Add([this](const AdNotice& n) {
    ordered_json fields{{"what", n.what}};
    if (!n.format.empty()) fields["format"] = n.format;
    if (n.delay) fields["delay"] = *n.delay;
    Write("ad", fields);
  });
  // The world's own list goes with the world, which ends before the trace.
  world_.sceneLoaded().Add([this](const std::string& name) { Write("scene", {{"name", name}}); });
  soundToken_ = engine::AudioSource::Events().Add([this](const engine::AudioSource& source, bool started) {
    if (!enabled()) return;
    // The music is told apart by comparing the source with the one MusicControl holds at that
    // moment, after checking that there is a MusicControl. Music is traced when it starts and when
    // it stops, other sounds just when they start.
    const bool music = MusicControl::instance && MusicControl::instance->audiosource.Get() == &source;
    if (music)
      Write("sound", {{"music", started ? "started" : "stopped"}});
    else if (started)
      Write("sound", {{"name", source.gameObject().name()}});
  });
  startedToken_ = LevelEvents::OnStarted().Add([this](const LevelEvents::Started& e) {
    Write("level", {{"event", "started"}, {"level", e.level}, {"stages", e.stages}});
  });
  goalToken_ = LevelEvents::OnGoal().Add([this](const LevelEvents::Goal& e) {
    Write("level", {{"event", "goal"}, {"side", LevelEvents::SideName(e.side)}, {"stage", e.stage}});
  });
  endedToken_ = LevelEvents::OnEnded().Add([this](const LevelEvents::Ended& e) {
    Write("level", {{"event", "ended"}, {"level", e.level}, {"result", e.win ? "win" : "loss"}});
  });
  shotToken_ = LevelEvents::OnShot().Add([this](const LevelEvents::Shot& e) {
    // The points keep the order of the shot, each as an array of three rounded numbers.
    ordered_json points = ordered_json::array();
    for (const auto& p : e.points) points.push_back(Point(p));
    Write("shot", {{"side", LevelEvents::SideName(e.side)}, {"points", points}});
  });
}

}  // namespace driver
