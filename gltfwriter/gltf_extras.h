#pragma once
// The keys under which the glTF export keeps, in `extras`, what glTF has
// no place for, and under which `fictor ogf` reads them back: one name for
// both sides. Values are the engine's, as its files hold them (its space,
// not mirrored; angles in radians), so that they come back unchanged.
// Every array is flat (Blender keeps flat numeric arrays as custom
// properties, and writes them back with its exporter's "custom properties"
// option).

namespace gltfwriter::extras {

// ---- a material ----
inline constexpr const char* TEXTURE = "texture";
inline constexpr const char* SHADER = "shader";

// ---- a bone's node: its IK record ----
inline constexpr const char* GAME_MATERIAL = "game_material";
inline constexpr const char* SHAPE_TYPE = "shape_type";          // 0 none, 1 box, 2 sphere, 3 cylinder
inline constexpr const char* SHAPE_FLAGS = "shape_flags";        // 1 no pickable, 2 remove after break, 4 no physics, 8 no fog collider
inline constexpr const char* SHAPE_BOX = "shape_box";            // 15: rotation rows (9), centre (3), half sizes (3)
inline constexpr const char* SHAPE_SPHERE = "shape_sphere";      // 4: centre, radius
inline constexpr const char* SHAPE_CYLINDER = "shape_cylinder";  // 8: centre, direction, height, radius
inline constexpr const char* JOINT_TYPE = "joint_type";          // 0 rigid, 1 cloth, 2 joint, 3 wheel, 4 none, 5 slider
inline constexpr const char* JOINT_LIMITS = "joint_limits";      // 12: per axis x, y, z: low, high, spring, damping
inline constexpr const char* JOINT_SPRING = "joint_spring";
inline constexpr const char* JOINT_DAMPING = "joint_damping";
inline constexpr const char* JOINT_FLAGS = "joint_flags";        // 1 breakable
inline constexpr const char* BREAK_FORCE = "break_force";
inline constexpr const char* BREAK_TORQUE = "break_torque";
inline constexpr const char* FRICTION = "friction";
inline constexpr const char* MASS = "mass";
inline constexpr const char* CENTER_OF_MASS = "center_of_mass";  // 3

// ---- an animation: its motion parameters ----
inline constexpr const char* MOTION_FLAGS = "motion_flags";  // 1 fx, 2 stop at end, 4 no mix, 8 sync part, ...
inline constexpr const char* BONE_OR_PART = "bone_or_part";  // an fx's bone, a cycle's partition (65535: all)
inline constexpr const char* SPEED = "speed";
inline constexpr const char* POWER = "power";
inline constexpr const char* ACCRUE = "accrue";
inline constexpr const char* FALLOFF = "falloff";
inline constexpr const char* MARKS = "marks";            // objects of MARK_NAME and MARK_INTERVALS
inline constexpr const char* MARK_NAME = "name";
inline constexpr const char* MARK_INTERVALS = "intervals";  // pairs: start, end
inline constexpr const char* MOTION_FILE = "motion_file";   // the motion file it came from; absent for the model's own

// ---- the scene: the model ----
inline constexpr const char* MODEL_TYPE = "model_type";    // 3 animated, 10 rigid
inline constexpr const char* PARTITIONS = "partitions";    // objects of PARTITION_NAME and PARTITION_BONES
inline constexpr const char* PARTITION_NAME = "name";
inline constexpr const char* PARTITION_BONES = "bones";    // bone names
inline constexpr const char* MOTION_REFS = "motion_refs";  // names of motion files under meshes\, without .omf
inline constexpr const char* USER_DATA = "user_data";
inline constexpr const char* LOD = "lod";                  // the model drawn far away
inline constexpr const char* DESCRIPTION = "description";  // an object of the DESC_ keys
inline constexpr const char* DESC_SOURCE = "source_file";
inline constexpr const char* DESC_BUILD_NAME = "build_name";
inline constexpr const char* DESC_BUILD_TIME = "build_time";
inline constexpr const char* DESC_CREATOR = "creator";
inline constexpr const char* DESC_CREATE_TIME = "create_time";
inline constexpr const char* DESC_MODIFIER = "modifier";
inline constexpr const char* DESC_MODIFY_TIME = "modify_time";

}  // namespace gltfwriter::extras
