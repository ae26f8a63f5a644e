#pragma once
// Timed transform frames: each frame a time, a position, a rotation and a
// scale. Samples interpolate between the two frames around a time (wrapped
// into the frame times when looping); closest-point queries walk a sphere
// tree over the straight segments between consecutive frame positions, built
// on the first query and dropped by every edit that can change it.
#include "core/BaseObject.h"
#include "core/SpinLock.h"
#include "core/Vector.h"
#include "core/math/Math.h"

namespace Orvanel {

class File;

class Path : public OrvanelBaseObject {
public:
    struct Frame {
        Math::vec3 position;
        Math::quat rotation;  // as given, not normalised on write
        Math::vec3 scale;     // 0 in a plain frame; frames made by edits hold (1, 1, 1)
    };

    struct TreeNode {
        float center[3];
        float radius;
        int left;   // index in nodes of the first child, -1 in a leaf
        int right;  // second child, -1 in a leaf
        int begin;  // a leaf's segments in node_segments; 0 and 0 for inner nodes
        int end;
    };

    Path();
    Path(const Path &other);
    // An empty path, then the file; a failed load keeps what was read.
    explicit Path(const char *name);
    ~Path() override;

    // Deletes a path that never got an id: never call it on a path that
    // lives on the stack or inside another object.
    void release() override;
    // Paths carry no weak holder.
    OrvanelWeakHolder *createWeakHolder() override;

    // Editing. Frame indices outside [0, count) print and change nothing.
    int addFrame();
    void removeFrame(int frame);
    void clear();
    // The count becomes num and every frame, old ones too, is reset.
    void setNumFrames(int num);
    int getNumFrames() const { return times.size(); }

    float getFrameTime(int frame) const;
    void setFrameTime(int frame, float time);
    const Math::vec3 &getFramePosition(int frame) const;
    void setFramePosition(int frame, const Math::vec3 &position);
    const Math::quat &getFrameRotation(int frame) const;
    void setFrameRotation(int frame, const Math::quat &rotation);
    const Math::vec3 &getFrameScale(int frame) const;
    void setFrameScale(int frame, const Math::vec3 &scale);
    Math::mat4 getFrameTransform(int frame) const;
    void setFrameTransform(int frame, const Math::mat4 &transform);

    // Sampling; loop wraps the time into the frame times.
    Math::vec3 getPosition(float time, int loop = 0) const;
    Math::quat getRotation(float time, int loop = 0) const;
    Math::vec3 getScale(float time, int loop = 0) const;
    Math::mat4 getTransform(float time, int loop = 0) const;
    Math::vec3 getLinearVelocity(float time, int loop = 0) const;
    // Degrees per unit of time.
    Math::vec3 getAngularVelocity(float time, int loop = 0) const;

    // The first frame of the segment nearest to the point, and the time of
    // the nearest point on the path; 0 below two frames.
    int getClosestFrame(const Math::vec3 &point);
    float getClosestTime(const Math::vec3 &point);

    // The path file (PathFile.cpp). load empties the path first.
    int load(const char *name);
    int save(const char *name) const;

    // The sphere tree as built (empty until a closest query).
    const Vector<TreeNode> &getTreeNodes() const { return nodes; }
    const Vector<int> &getTreeSegments() const { return node_segments; }

    // The factor between the frames around time; needs two frames or more.
    float find_frames(float time, int loop, int &first, int &second) const;
    void update_tree();
    int load_path(const char *name);
    int save_path(const char *name) const;
    // The count and the frame records; 0 after a message for a count the
    // file cannot hold.
    int read_frames(File &file);

private:
    struct Sample;

    // Prints the member's bad-index message for a frame outside [0, count).
    bool checkFrame(int frame, const char *function) const;
    void clearTree();
    // The two frames around time and the factor between them.
    Sample sample(float time, int loop) const;
    // One closest-point walk; the best segment and its parameter.
    int closestSegment(const Math::vec3 &point, float &parameter);
    void create_tree(Vector<TreeNode> &tree, Vector<int> &segments);
    void copy_tree(const Vector<TreeNode> &tree);

    SpinLock lock;
    Vector<float> times;
    Vector<Frame> frames;
    Vector<TreeNode> nodes;
    Vector<int> node_segments;
};

}  // namespace Orvanel
