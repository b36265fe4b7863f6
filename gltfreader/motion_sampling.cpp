// The animations, sampled at the engine's 30 frames a second as glTF
// defines its interpolations: LINEAR (rotations by spherical
// interpolation, the short way), STEP, and CUBICSPLINE (Hermite, with the
// tangents scaled by the keys' interval; rotations renormalised). Before
// an animation's first key a channel holds its first value, after its
// last key its last. A bone that a channel does not move keeps its node's
// rest transform.
//
// Reading keeps each animation as its channels (the keys the file holds);
// a track's keys are sampled only when the writer asks for them, so that
// a motion is never held whole: its length comes from a time in the file,
// not from bytes the file has.

#include <algorithm>
#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "gltfreader/accessors.h"
#include "gltfreader/scene_graph.h"
#include "gltfwriter/gltf_extras.h"

namespace gltfreader {

namespace {

using gltfwriter::Mat4;
using gltfwriter::Quat;
using gltfwriter::Vec3;
using Json = nlohmann::json;
namespace x = gltfwriter::extras;

enum class Interpolation { LINEAR, STEP, CUBICSPLINE };

struct Channel {
  Interpolation interpolation = Interpolation::LINEAR;
  std::vector<double> times;
  AccessorData values;  // per key 3 or 4 numbers; 3 x that for CUBICSPLINE
};

// Channels of one bone.
struct BoneChannels {
  std::optional<Channel> rotation, translation;
};

// A channel of one key is that value for the whole motion.
bool changes(const std::optional<Channel>& channel) { return channel && channel->times.size() > 1; }

// What every animation of a file is sampled against, per bone: its rest
// transform (its node's) and what the nodes between it and its parent bone
// add.
struct BoneRest {
  Vec3 translation;
  Quat rotation;
  Mat4 pre{};
};

std::string lower_case(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The value of a channel at time t, `width` numbers.
void sample(const Channel& channel, double t, std::size_t width, bool rotation, double* out) {
  const std::vector<double>& times = channel.times;
  const std::size_t keys = times.size();
  const bool cubic = channel.interpolation == Interpolation::CUBICSPLINE;
  // The value of key k (the middle of its three for CUBICSPLINE).
  const auto value = [&](std::size_t k, std::size_t i) {
    return channel.values.values[(cubic ? 3 * k + 1 : k) * width + i];
  };
  std::size_t k = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
  if (k == 0 || keys == 1 || k >= keys) {
    const std::size_t at = k == 0 ? 0 : keys - 1;
    for (std::size_t i = 0; i < width; ++i) out[i] = value(at, i);
    return;
  }
  const std::size_t a = k - 1, b = k;
  const double span = times[b] - times[a];
  const double s = span > 0 ? (t - times[a]) / span : 0.0;
  if (channel.interpolation == Interpolation::STEP) {
    for (std::size_t i = 0; i < width; ++i) out[i] = value(a, i);
    return;
  }
  if (cubic) {
    const double s2 = s * s, s3 = s2 * s;
    const double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    for (std::size_t i = 0; i < width; ++i) {
      const double out_tangent = channel.values.values[(3 * a + 2) * width + i];
      const double in_tangent = channel.values.values[(3 * b) * width + i];
      out[i] = h00 * value(a, i) + h10 * span * out_tangent + h01 * value(b, i) + h11 * span * in_tangent;
    }
    return;
  }
  if (!rotation) {
    for (std::size_t i = 0; i < width; ++i) out[i] = value(a, i) + s * (value(b, i) - value(a, i));
    return;
  }
  // Spherical interpolation the short way.
  double qa[4], qb[4];
  for (int i = 0; i < 4; ++i) qa[i] = value(a, static_cast<std::size_t>(i)), qb[i] = value(b, static_cast<std::size_t>(i));
  double d = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
  if (d < 0) {
    for (double& v : qb) v = -v;
    d = -d;
  }
  double wa = 1 - s, wb = s;
  if (d < 0.9995) {
    const double angle = std::acos(std::min(d, 1.0));
    const double sine = std::sin(angle);
    wa = std::sin((1 - s) * angle) / sine;
    wb = std::sin(s * angle) / sine;
  }
  for (int i = 0; i < 4; ++i) out[i] = wa * qa[i] + wb * qb[i];
}

std::optional<Failure> read_channel(const tinygltf::Model& gltf, const tinygltf::AnimationSampler& sampler,
                                    bool rotation, Channel* channel) {
  if (sampler.interpolation == "STEP")
    channel->interpolation = Interpolation::STEP;
  else if (sampler.interpolation == "CUBICSPLINE")
    channel->interpolation = Interpolation::CUBICSPLINE;
  AccessorData times;
  std::string why;
  bool not_finite = false;
  if (!read_accessor(gltf, sampler.input, {TINYGLTF_TYPE_SCALAR}, &times, &why, &not_finite))
    return Failure{Refusal::BAD_ACCESSOR, why, static_cast<std::uint64_t>(std::max(sampler.input, 0))};
  if (not_finite) return Failure{Refusal::NOT_FINITE, "", static_cast<std::uint64_t>(sampler.input)};
  if (times.count == 0 || !std::is_sorted(times.values.begin(), times.values.end()))
    return Failure{Refusal::BAD_ACCESSOR, "its key times do not increase", static_cast<std::uint64_t>(sampler.input)};
  if (!read_accessor(gltf, sampler.output, {rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3}, &channel->values, &why,
                     &not_finite))
    return Failure{Refusal::BAD_ACCESSOR, why, static_cast<std::uint64_t>(std::max(sampler.output, 0))};
  if (not_finite) return Failure{Refusal::NOT_FINITE, "", static_cast<std::uint64_t>(sampler.output)};
  const std::size_t wanted = channel->interpolation == Interpolation::CUBICSPLINE ? 3 * times.count : times.count;
  if (channel->values.count != wanted)
    return Failure{Refusal::BAD_ACCESSOR, "it has another number of keys than its times",
                   static_cast<std::uint64_t>(sampler.output)};
  channel->times = std::move(times.values);
  return std::nullopt;
}

// A definition from an animation's extras, with the defaults where they
// are absent: no flags, every partition, speed 1, power 1, accrue 2,
// falloff 2, no marks.
ogf::MotionDef definition_of(const Json& extras, const std::string& name, std::size_t index,
                             std::vector<Note>* notes) {
  ogf::MotionDef def;
  def.name = name;
  def.flags = 0;
  def.bone_or_part = 0xFFFF;
  def.motion = static_cast<std::uint16_t>(std::min<std::size_t>(index, 0xFFFF));
  def.speed = 1, def.power = 1, def.accrue = 2, def.falloff = 2;
  const auto number = [&](const char* key, auto* out) {
    const auto it = extras.find(key);
    if (it == extras.end() || !it->is_number()) return;
    const double v = it->template get<double>();
    using T = std::remove_pointer_t<decltype(out)>;
    if (!std::isfinite(v)) return;
    if constexpr (std::is_integral_v<T>) {
      if (v < 0 || v > static_cast<double>(std::numeric_limits<T>::max())) return;
    }
    *out = static_cast<T>(v);
  };
  number(x::MOTION_FLAGS, &def.flags);
  number(x::BONE_OR_PART, &def.bone_or_part);
  number(x::SPEED, &def.speed);
  number(x::POWER, &def.power);
  number(x::ACCRUE, &def.accrue);
  number(x::FALLOFF, &def.falloff);
  const auto marks = extras.find(x::MARKS);
  if (marks == extras.end() || !marks->is_array()) return def;
  for (const Json& m : *marks) {
    if (!m.is_object()) continue;
    ogf::MotionMark mark;
    const auto mark_name = m.find(x::MARK_NAME);
    if (mark_name != m.end() && mark_name->is_string()) mark.name = mark_name->get<std::string>();
    std::erase_if(mark.name, [](char c) { return c == '\r' || c == '\n'; });
    const auto intervals = m.find(x::MARK_INTERVALS);
    if (intervals != m.end() && intervals->is_array())
      for (const Json& v : *intervals)
        if (v.is_number() && std::isfinite(v.get<double>())) mark.intervals.push_back(static_cast<float>(v.get<double>()));
    if (mark.intervals.size() % 2 != 0) mark.intervals.pop_back();
    // The engine reads a mark's name as a line and takes every CR and LF
    // after it: an interval count whose low byte is one of them would be
    // misread, so the last interval is given once more.
    const std::size_t count = mark.intervals.size() / 2;
    if (count > 0 && ((count & 0xFF) == 10 || (count & 0xFF) == 13)) {
      const float begin = mark.intervals[mark.intervals.size() - 2], end = mark.intervals.back();
      mark.intervals.push_back(begin);
      mark.intervals.push_back(end);
      notes->push_back({NoteKind::MARK_PADDED, name, count + 1, 0});
    }
    def.marks.push_back(std::move(mark));
  }
  return def;
}

}  // namespace

struct AnimationChannels {
  std::shared_ptr<const std::vector<BoneRest>> bones;
  std::vector<BoneChannels> channels;  // per bone
  double first = 0;                    // the time of frame 0
};

Animation::Animation(ogf::MotionDef definition, std::string from_file, std::uint32_t frames,
                     std::shared_ptr<const AnimationChannels> channels)
    : def(std::move(definition)), motion_file(std::move(from_file)), frames_(frames), channels_(std::move(channels)) {}

std::size_t Animation::track_count() const { return channels_->channels.size(); }

ogfwriter::TrackChanges Animation::changes_of_track(std::size_t bone) const {
  const BoneChannels& channels = channels_->channels[bone];
  return {changes(channels.rotation), changes(channels.translation)};
}

void Animation::keys_of_track(std::size_t bone, ogf::TrackKeys* track) const {
  const BoneChannels& channels = channels_->channels[bone];
  const BoneRest& rest = (*channels_->bones)[bone];
  const ogfwriter::TrackChanges moves = changes_of_track(bone);
  // A part that no channel changes is the same at every frame, bit for
  // bit: the rotation and the translation of a key are made apart.
  const std::uint32_t frames = moves.rotation || moves.translation ? frames_ : 1;
  track->usable = true;
  track->rotation_held = !moves.rotation;
  track->translation_held = !moves.translation;
  track->rotations.clear();
  track->translations.clear();
  track->rotations.reserve(moves.rotation ? frames : 1);
  track->translations.reserve(moves.translation ? frames : 1);
  ogf::KeyRotation previous{0, 0, 0, 1};
  for (std::uint32_t f = 0; f < frames; ++f) {
    const double t = channels_->first + f / FRAMES_PER_SECOND;
    Vec3 translation = rest.translation;
    Quat rotation = rest.rotation;
    if (channels.translation) {
      double v[3];
      sample(*channels.translation, t, 3, false, v);
      translation = Vec3{v[0], v[1], v[2]};
    }
    if (channels.rotation) {
      double v[4];
      sample(*channels.rotation, t, 4, true, v);
      rotation = gltfwriter::normalized(Quat{v[0], v[1], v[2], v[3]});
    }
    // The key is the bone's transform relative to its parent bone.
    const Mat4 local = gltfwriter::multiply(rest.pre, gltfwriter::compose(translation, rotation));
    if (f == 0 || moves.rotation) {
      ogf::KeyRotation key = gltfwriter::key_of_rotation(gltfwriter::rotation_of(local));
      // q and -q are one rotation: the one nearer the previous key.
      if (key[0] * previous[0] + key[1] * previous[1] + key[2] * previous[2] + key[3] * previous[3] < 0)
        for (double& v : key) v = -v;
      previous = key;
      track->rotations.push_back(key);
    }
    if (f == 0 || moves.translation) {
      const Vec3 e = gltfwriter::mirrored_x(local[12], local[13], local[14]);
      track->translations.push_back({e.x, e.y, e.z});
    }
  }
}

std::optional<Failure> read_animations(const tinygltf::Model& gltf, const SceneGraph& graph, const Skeleton& skeleton,
                                       const ReadOptions& options, GltfModel* out) {
  const std::size_t bone_count = skeleton.bones.size();
  // Without a skin nothing can move: the model is a rigid one.
  if (skeleton.bone_of_node.empty()) {
    if (!gltf.animations.empty())
      out->notes.push_back({NoteKind::ANIMATIONS_LEFT_OUT, "", gltf.animations.size(), 0});
    return std::nullopt;
  }
  auto bones = std::make_shared<std::vector<BoneRest>>(bone_count);
  for (std::size_t b = 0; b < bone_count; ++b) {
    BoneRest& rest = (*bones)[b];
    rest.pre = skeleton.bones[b].pre;
    if (!skeleton.bones[b].node) continue;
    const Mat4& m = graph.local[*skeleton.bones[b].node];
    rest.translation = Vec3{m[12], m[13], m[14]};
    rest.rotation = gltfwriter::rotation_of(m);
  }
  for (std::size_t a = 0; a < gltf.animations.size(); ++a) {
    const tinygltf::Animation& animation = gltf.animations[a];
    const std::string name = lower_case(animation.name.empty() ? "motion_" + std::to_string(a) : animation.name);
    if (name.size() > 127) return Failure{Refusal::NAME_TOO_LONG, name, 0};
    auto channels = std::make_shared<AnimationChannels>();
    channels->bones = bones;
    channels->channels.resize(bone_count);
    double first = 0, last = 0;
    bool timed = false, scale_ignored = false;
    for (const tinygltf::AnimationChannel& c : animation.channels) {
      if (c.sampler < 0 || static_cast<std::size_t>(c.sampler) >= animation.samplers.size())
        return Failure{Refusal::NOT_GLTF, "animation " + name + " names a sampler it does not have"};
      if (c.target_path == "scale" && !scale_ignored && c.target_node >= 0 &&
          skeleton.bone_of_node.count(static_cast<std::size_t>(c.target_node)) != 0) {
        // Exporters write scale channels of unit scale for every bone: only
        // a scale that is not 1 is said.
        Channel scale;
        if (std::optional<Failure> f =
                read_channel(gltf, animation.samplers[static_cast<std::size_t>(c.sampler)], false, &scale))
          return f;
        const bool cubic = scale.interpolation == Interpolation::CUBICSPLINE;
        for (std::size_t k = 0; k < scale.times.size(); ++k)
          for (std::size_t i = 0; i < 3; ++i)
            if (std::abs(scale.values.values[(cubic ? 3 * k + 1 : k) * 3 + i] - 1) > 1e-5) scale_ignored = true;
      }
      const bool rotation = c.target_path == "rotation";
      if (!rotation && c.target_path != "translation") continue;
      if (c.target_node < 0) continue;
      const auto bone = skeleton.bone_of_node.find(static_cast<std::size_t>(c.target_node));
      if (bone == skeleton.bone_of_node.end()) continue;
      Channel channel;
      if (std::optional<Failure> f =
              read_channel(gltf, animation.samplers[static_cast<std::size_t>(c.sampler)], rotation, &channel))
        return f;
      first = timed ? std::min(first, channel.times.front()) : channel.times.front();
      last = timed ? std::max(last, channel.times.back()) : channel.times.back();
      timed = true;
      BoneChannels& slot = channels->channels[static_cast<std::size_t>(bone->second)];
      (rotation ? slot.rotation : slot.translation) = std::move(channel);
    }
    if (scale_ignored) out->notes.push_back({NoteKind::SCALE_IGNORED, name, 0, 0});
    const double frames_wanted = std::floor((last - first) * FRAMES_PER_SECOND + 0.5) + 1;
    if (!(frames_wanted <= static_cast<double>(options.max_frames)))
      return Failure{Refusal::TOO_MANY_FRAMES, name, static_cast<std::uint64_t>(std::min(frames_wanted, 1e18))};
    channels->first = first;
    const Json extras = [&] {
      Json parsed = animation.extras_json_string.empty() ? Json::object()
                                                         : Json::parse(animation.extras_json_string, nullptr, false);
      return parsed.is_object() ? parsed : Json::object();
    }();
    ogf::MotionDef def = definition_of(extras, name, a, &out->notes);
    std::string motion_file;
    const auto file = extras.find(x::MOTION_FILE);
    if (file != extras.end() && file->is_string()) motion_file = file->get<std::string>();
    out->animations.emplace_back(std::move(def), std::move(motion_file), static_cast<std::uint32_t>(frames_wanted),
                                 std::move(channels));
  }
  return std::nullopt;
}

}  // namespace gltfreader
