#pragma once
#include <gtest/gtest.h>
#include <imgui.h>

// One ImGui frame without a window, as ImGui's null example runs it: a
// 1200 x 1200 display, the default font, 1/120 s per frame.
class HeadlessFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1200, 1200);
        io.DeltaTime = 1.0f / 120.0f;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        ImGui::NewFrame();
    }
    void TearDown() override {
        ImGui::Render();
        ImGui::DestroyContext();
    }
};
