#pragma once
// A loaded resource: anything the resource loader builds from a file and caches
// by its resource path (an audio clip, a texture, a scene, or plain file bytes).

#include <memory>
#include <string>
#include <vector>

namespace eng {

class Resource {
public:
    virtual ~Resource() = default;

    /// The resource path it was loaded from ("audio/sfx/ui_click.wav"); empty when made in code.
    const std::string& resource_path() const { return path_; }
    void set_resource_path(std::string path) { path_ = std::move(path); }

private:
    std::string path_;
};

using ResourcePtr = std::shared_ptr<Resource>;

/// The bytes of a file whose kind has no loader of its own.
class FileResource : public Resource {
public:
    std::vector<unsigned char> bytes;
};

}  // namespace eng
