// The context is the GL that was asked for: a run with --gles must really draw on
// OpenGL ES, or its passing pixel tests would prove nothing about a phone.

#include <gtest/gtest.h>

#include "engine/render/gl_context.h"

namespace {

TEST(GlContext, TheSharedContextSpeaksTheGlItWasAskedFor) {
    eng::RenderContext* ctx = eng::shared_test_context();
    if (!ctx) GTEST_SKIP() << "no OpenGL context could be made: " << eng::shared_context_error();
    EXPECT_EQ(ctx->api(), eng::preferred_gl_api());
    const bool es = ctx->version_text().starts_with("OpenGL ES 3.");
    EXPECT_EQ(es, eng::preferred_gl_api() == eng::GlApi::Es) << ctx->version_text();
    // One context at a time: a second one is refused with the reason, the first stays.
    std::string why;
    EXPECT_EQ(eng::RenderContext::create({}, &why), nullptr);
    EXPECT_EQ(why, "a render context is already open");
    EXPECT_EQ(eng::RenderContext::current(), ctx);
}

}  // namespace
