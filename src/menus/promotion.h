#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "book/scene.h"
#include "runtime/clip.h"

namespace book {

// The gate panel `parentalControl`: its question and answers are set by the root timeline's
// promotion; of its own it only shows the caption of the system language.
class parentalControl : public Scene {
public:
    void setup() override;
};

// The store address of the VTech build: the loopback service on the given port, the access key
// as the path, then `category` and `filter` chosen by the first preferred language.
std::string vtechStoreAddress(int port, const std::string& key,
                              const std::vector<std::string>& preferredLanguages);

// The more-apps promotion of the root timeline's main-menu frame: the connectivity probe, the
// banner or the more-apps button, the parental gate and the channel's store. The root timeline
// keeps one and runs its steps at each main-menu set-up; every object it shows is made afresh
// there. Field and handler names are the book's.
class Promotion {
public:
    explicit Promotion(Scene& root);
    Promotion(const Promotion&) = delete;
    Promotion& operator=(const Promotion&) = delete;

    // The promotion's steps of the main-menu set-up.
    void mainMenuSetup();
    // Shows or hides the banner when there is one (the options panel, the story frames).
    void setBannerVisible(bool visible);
    // Opens the parental gate for something other than the store: a right answer runs
    // `opened`, a wrong one closes the gate as the store's does.
    void openGate(std::function<void()> opened);

    std::string url;
    rt::ClipPtr imageLoader;
    rt::ClipPtr Pcontrol;
    rt::ClipPtr rectangle;
    std::vector<std::string> questions;
    std::vector<std::array<std::string, 3>> answers;
    int rnd1 = 1;
    int rnd2 = 0;
    bool webViewShown = false;
    rt::ClipPtr mCloseButton;
    rt::ClipPtr mRectangle;
    std::vector<std::string> langueCourante;

private:
    Context& ctx() const;
    void bind(rt::Clip& target, const std::string& name, void (Promotion::*fn)(const rt::Event&));
    void httpStatusHandler(const platform::HttpResponse& r);
    void AffichageBanniere();
    void onBannerLoaded(const platform::ImageResult& image);
    void clickBanni(const rt::Event&);
    void onClickmoreApps(const rt::Event&);
    void addParentalControl();
    void charge_question();
    void bindAnswers();
    void ButtonAction(int n);
    void stageClick(const rt::Event& e);
    void openStore();
    void showVtechStore();
    void CloseButtonClick(const rt::Event&);
    void resetAll();
    // Whether a network answer still belongs to the main menu it was asked for.
    bool current(unsigned visit) const;

    Scene& m_root;
    // What the gate opens; none: the store.
    std::function<void()> m_opened;
    unsigned m_visit = 0;       // main-menu set-ups so far
    unsigned m_bannerLoad = 0;  // the banner load whose answer the container takes
};

}  // namespace book
