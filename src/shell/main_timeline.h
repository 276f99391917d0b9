#pragma once

#include <memory>
#include <string>

#include "book/scene.h"
#include "menus/promotion.h"
#include "runtime/geometry.h"
#include "runtime/symbol.h"

namespace book {

struct StoryFrame;

// The root timeline `kelmoBook3`: the book's screens are its frames, and its behaviour is the
// glue between them (start-up, the logo, page turning, the options panel, Back and deactivation,
// the touch ripple, the quit dialog).
class MainTimeline : public Scene {
public:
    // Page counters of stories 1 to 5.
    int i = 1, i02 = 1, i03 = 1, i04 = 1, i05 = 1;
    bool quitClick = false;
    rt::ClipPtr quitClip;
    rt::Point curPt;
    bool touchUtilise = false;
    bool mouseUtilise = false;

    void frameScript(int frame) override;

    void handleKeys();
    void handleDeactivate();
    // Whether the quit dialog's scene file is still on its way.
    bool quitLoading() const { return m_quitLoading; }
    // The quit dialog's fault already said (at start): a Back finding the same says it no more.
    void setQuitFaultSaid(std::string fault) { m_quitFaultSaid = std::move(fault); }
    // The more-apps promotion of the main-menu frame.
    Promotion& promotion() { return m_promotion; }

private:
    void startUp();
    void mainMenuSetup();
    void storySetup(const StoryFrame& story);
    void turnPage(const StoryFrame& story, int step);
    void setBannerVisible(bool visible);

    void onLogoEnterFrame();
    void onClickOption2();
    void onClickBtn_Close();
    void showOptionPanel(bool shown);
    void openStudio();
    void onBeginTouchPad(const rt::Event& e);
    void onClickTouchPad();
    void onClickBeginTouchPad();
    void loadQuitDialog();
    void onquitLoader(std::shared_ptr<rt::SymbolLibrary> library);
    void onTouchBeginACToui();
    void onTouchBeginACTnon();

    Promotion m_promotion{*this};
    bool m_startedUp = false;
    bool m_quitLoading = false;
    std::string m_quitFaultSaid;
};

}  // namespace book
