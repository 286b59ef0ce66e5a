/*
 * Takes a screenshot through a temporary object: Capture creates it and starts CaptureRoutine,
 * which waits for the frame, writes the PNG, reports the path and destroys the object.
 */
#include "startup/ImageCapture.h"

#include <fstream>
#include <stdexcept>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Png.h"
#include "engine/Screen.h"

namespace startup {

void ImageCapture::Capture(const std::string& name, std::function<void(const std::string&)> endCallback) {
    // Checked before the object is created, so a refused name leaves nothing behind in the scene.
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos || name.find('\\') != std::string::npos)
        throw std::invalid_argument("ImageCapture.Capture: the name '" + name + "' must not contain '/' or '..'");
    auto* go = engine::GameObject::Create(name + "_capture");
    auto* c = go->AddComponent<ImageCapture>();
    c->fileName = name;
    c->endCallback = std::move(endCallback);
    c->StartCoroutine(CaptureRoutine(c));
}

engine::Routine ImageCapture::CaptureRoutine(ImageCapture* self) {
    // The pixels are read only once the frame has been drawn.
    co_await engine::WaitForEndOfFrame{};
    // The file takes the object's name, not fileName: "shot" is saved as "shot_capture.png".
    std::string path = engine::Application::persistentDataPath() + "/" + self->gameObject()->GetName() + ".png";
    engine::Image shot = engine::FrameBuffer::ReadPixels(0, 0, engine::Screen::width(), engine::Screen::height());
    std::vector<uint8_t> png = engine::Png::Encode(shot);
    {
        // The enclosing block closes the file before the callback receives its path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("ImageCapture: cannot write " + path);
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        if (!out) throw std::runtime_error("ImageCapture: cannot write " + path);
    }
    engine::Debug::Log(path + " Saved");
    if (self->endCallback) self->endCallback(path);
    // Comes last because the callback is still held by this component.
    engine::Object::Destroy(self->gameObject());
}

}  // namespace startup
