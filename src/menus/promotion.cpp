#include "menus/promotion.h"

#include <algorithm>
#include <cmath>

#include "book/refs.h"
#include "platform/secrets.h"
#include "runtime/stage.h"

namespace book {

namespace {

constexpr int kMainMenuFrame = 11;
constexpr double kBannerX = 6, kBannerY = 0;
// The banner's place on the main menu, beside the title: the maker's banners are drawn for it,
// and a picture of any other size is fitted into it, never drawn over the menu beyond.
constexpr double kBannerSlotW = 320, kBannerSlotH = 100;
constexpr uint32_t kBackdropColor = 0x1a2433;
constexpr double kBackdropOpacity = 0.5;
constexpr const char* kPictureSymbol = "menu_bannerPicture";

struct StoreLanguage {
    const char* language;
    const char* category;
    const char* filter;
};

// The first row is also what any other first language, or none, gets.
constexpr StoreLanguage kStoreLanguages[] = {
    {"en-US", "translate_us_eng_learning_games", "translate_us_eng_studio_kelmo"},
    {"fr-FR", "translate_fr_fre_games", "translate_fr_fre_studio_kelmo"},
    {"en-GB", "translate_gb_eng_learning_games", "translate_gb_eng_studio_kelmo"},
    {"en-CA", "translate_ca_eng_learning_games", "translate_ca_eng_studio_kelmo"},
    {"fr-CA", "translate_ca_fre_games", "translate_ca_fre_studio_kelmo"},
    {"de-DE", "translate_de_ger_games", "translate_de_ger_studio_kelmo"},
};

// An address on the maker's site: the site's address is given with or without its last slash.
std::string onSite(const std::string& site, const std::string& path)
{
    // back() needs a non-empty string, and callers take the empty result as nothing to load or
    // open.
    if (site.empty()) return {};
    return site.back() == '/' ? site + path : site + "/" + path;
}

std::string bannerPath(const RefsANDROID& channel)
{
    // Each set flag overrides the one before, in this order.
    std::string path;
    if (channel.isANDROID) path = "kelmoapps/images/bannerBook03android.png";
    if (channel.isAMAZON) path = "kelmoapps/images/bannerBook03amazon.png";
    if (channel.isVTECH) path = "kelmoapps/images/bannerBook03vtech.png";
    return path;
}

// Walks up the parents from the clip; the ancestor itself counts as inside, and a null clip gives
// false.
bool inside(const rt::Clip* clip, const rt::Clip& ancestor)
{
    for (; clip; clip = clip->parent())
        if (clip == &ancestor) return true;
    return false;
}

}  // namespace

void parentalControl::setup()
{
    stop();
    showLanguage("texte");
}

std::string vtechStoreAddress(int port, const std::string& key,
                              const std::vector<std::string>& preferredLanguages)
{
    const StoreLanguage* row = &kStoreLanguages[0];
    // Only the first preference counts: a list of "es-ES" then "fr-FR" still gets the "en-US" row.
    if (!preferredLanguages.empty())
        for (const auto& candidate : kStoreLanguages)
            if (preferredLanguages.front() == candidate.language) row = &candidate;
    return "http://127.0.0.1:" + std::to_string(port) + "/" + key + "?category=" + row->category +
           "&filter=" + row->filter;
}

Promotion::Promotion(Scene& root) : m_root(root) {}

Context& Promotion::ctx() const
{
    return *Context::of(m_root);
}

void Promotion::bind(rt::Clip& target, const std::string& name,
                     void (Promotion::*fn)(const rt::Event&))
{
    // Owned by the root timeline, which owns this promotion: the handler never outlives it.
    m_root.on(target, rt::EventType::Click, name,
              [this, fn](const rt::Event& e) { (this->*fn)(e); });
}

bool Promotion::current(unsigned visit) const
{
    // Both tests are needed. The frame alone would accept a reply to visit 1 that arrives during
    // visit 2, and the number alone would accept one after the root has left the menu.
    return visit == m_visit && m_root.currentFrame() == kMainMenuFrame;
}

void Promotion::mainMenuSetup()
{
    Context& c = ctx();
    platform::Device& device = c.device;
    // Raised before anything is rebuilt, so replies still under way for earlier visits no longer
    // match.
    ++m_visit;

    // 1. The probe decides whether the button shows.
    m_root.at("moreApps").setVisible(false);

    // 2. A new gate panel, backdrop and banner; those of an earlier visit go.
    url.clear();
    if (Pcontrol && Pcontrol->parent()) Pcontrol->parent()->removeChild(Pcontrol);
    // Content without the gate (a test's small scene) has no promotion to build.
    if (!c.stage.library().contains("parentalControl")) {
        // Without a panel, addParentalControl and bindAnswers return at once.
        Pcontrol.reset();
        return;
    }
    Pcontrol = c.stage.create("parentalControl");
    rectangle = std::make_shared<rt::Clip>();
    rectangle->setName("rectangle");
    if (imageLoader && imageLoader->parent()) imageLoader->parent()->removeChild(imageLoader);
    imageLoader = std::make_shared<rt::Clip>();
    imageLoader->setName("imageLoader");

    // 3. The connectivity probe.
    const std::string probe = device.promotion.probeUrl;
    if (device.http && !probe.empty()) {
        std::weak_ptr<Scene> root = m_root.weakScene();
        const unsigned visit = m_visit;
        device.http->get(probe, [this, root, visit](const platform::HttpResponse& r) {
            // The root owns this promotion, so the weak handle has to be tested before the
            // captured this is used.
            if (root.expired()) return;
            // Status 0 stands for no answer. Other statuses, a 404 included, go on to the handler,
            // which looks only at whether the probe was redirected.
            if (r.status == 0) {
                ctx().log("promotion: no answer from the probe (" + r.error + ")");
                return;
            }
            if (current(visit)) httpStatusHandler(r);
        });
    }

    // 4. Clicks on the banner and on the button open the gate.
    bind(*imageLoader, "clickBanni", &Promotion::clickBanni);
    bind(m_root.at("moreApps"), "onClickmoreApps", &Promotion::onClickmoreApps);

    // 5. The question bank and a first question.
    questions = {"2 + 3 = ?", "7 - 4 = ?", "4 + 4 = ?"};
    // Rows match the questions by index, and each starts with the right answer. charge_question
    // relies on that order and on three entries per row.
    answers = {{"5", "4", "6"}, {"3", "2", "5"}, {"8", "6", "9"}};
    charge_question();

    // 6. The answers.
    bindAnswers();

    // 7. The store view's frame and close button, sized to the stage.
    if (webViewShown && device.webView) device.webView->hide();
    webViewShown = false;
    // The old clips leave the stage before their pointers are replaced; afterwards nothing here
    // could reach them to take them off.
    for (rt::ClipPtr* old : {&mCloseButton, &mRectangle})
        if (*old && (*old)->parent()) (*old)->parent()->removeChild(*old);
    mCloseButton =
        c.stage.library().contains("CloseButton") ? c.stage.create("CloseButton") : nullptr;
    if (mCloseButton) mCloseButton->setName("mCloseButton");
    mRectangle = std::make_shared<rt::Clip>();
    mRectangle->setName("mRectangle");
    mRectangle->graphics().fillRect(0, 0, rt::Stage::kWidth, rt::Stage::kHeight, 0x000000, 1.0);

    // 8. The preferred languages, for the store's address.
    langueCourante = c.preferredLanguages();
}

void Promotion::httpStatusHandler(const platform::HttpResponse& r)
{
    // A redirected probe brings the banner and hides the button; a direct answer shows the button
    // alone.
    if (r.redirected) {
        AffichageBanniere();
        m_root.at("moreApps").setVisible(false);
    } else {
        m_root.at("moreApps").setVisible(true);
    }
}

void Promotion::AffichageBanniere()
{
    const std::string path = bannerPath(ctx().refsANDROID);
    if (path.empty() || !imageLoader) return;
    platform::Device& device = ctx().device;
    const std::string address = onSite(device.promotion.siteUrl, path);
    if (device.images && !address.empty()) {
        const unsigned load = ++m_bannerLoad;
        const unsigned visit = m_visit;
        std::weak_ptr<Scene> root = m_root.weakScene();
        device.images->load(address, [this, root, load, visit](const platform::ImageResult& r) {
            if (root.expired()) return;
            if (r.art.empty()) {
                ctx().log("promotion: no banner (" + platform::hideAccessKey(r.error) + ")");
                return;
            }
            if (load == m_bannerLoad && current(visit)) onBannerLoaded(r);
        });
    }
    m_root.addChild(imageLoader);
    imageLoader->setPosition(kBannerX, kBannerY);
    // Taken off the timeline, the banner lost its listener; it is bound again each time it shows.
    bind(*imageLoader, "clickBanni", &Promotion::clickBanni);
}

void Promotion::onBannerLoaded(const platform::ImageResult& image)
{
    // Fitted into the slot whole, its proportions kept; what a touch reaches is the picture.
    const double fit = std::min(kBannerSlotW / image.width, kBannerSlotH / image.height);
    const double w = image.width * fit, h = image.height * fit;
    rt::SymbolDef def;
    def.name = kPictureSymbol;
    def.art.svg = image.art;
    def.art.svgBox = {0, 0, w, h};
    // Fetched, it is made off the drawing thread: the menu answers while it is.
    def.art.madeAside = true;
    def.hit.fillRect(0, 0, w, h, 0xffffff, 0);
    rt::SymbolLibrary lib;
    lib.add(std::move(def));
    rt::ClipPtr picture = ctx().stage.create(lib, kPictureSymbol);
    if (!picture) return;
    while (imageLoader->numChildren() > 0) imageLoader->removeChild(imageLoader->children().back());
    imageLoader->addChild(picture);
}

void Promotion::setBannerVisible(bool visible)
{
    if (imageLoader) imageLoader->setVisible(visible);
}

void Promotion::clickBanni(const rt::Event&)
{
    m_opened = nullptr;
    addParentalControl();
}

void Promotion::onClickmoreApps(const rt::Event&)
{
    m_opened = nullptr;
    addParentalControl();
}

void Promotion::openGate(std::function<void()> opened)
{
    m_opened = std::move(opened);
    addParentalControl();
}

void Promotion::addParentalControl()
{
    if (!Pcontrol || !rectangle) return;
    const double w = rt::Stage::kWidth, h = rt::Stage::kHeight;
    rectangle->graphics().clear();
    // The backdrop is a child of the panel, which is centred on the stage below. With a width of
    // 1000 it runs from -500 to 1500 in the panel, which is 0 to 2000 on the root, so it covers
    // the full stage.
    rectangle->graphics().fillRect(-w / 2, -h / 2, 2 * w, 2 * h, kBackdropColor, kBackdropOpacity);
    // resetAll left the backdrop at alpha 0.
    rectangle->setAlpha(1);
    // Index 0 puts the backdrop behind the panel's question and answers.
    Pcontrol->addChildAt(rectangle, 0);
    m_root.addChild(Pcontrol);
    Pcontrol->setPosition(w / 2, h / 2);
    bind(*Pcontrol, "stageClick", &Promotion::stageClick);
    // A panel taken off the timeline lost its answers' listeners with it.
    bindAnswers();
}

void Promotion::bindAnswers()
{
    if (!Pcontrol) return;
    static constexpr const char* kNames[] = {"ButtonAction1", "ButtonAction2", "ButtonAction3"};
    // The listener names are fixed, so binding again on a panel that still has them adds no second
    // handler.
    for (int n = 1; n <= 3; ++n)
        m_root.on(Pcontrol->at("opt" + std::to_string(n)), rt::EventType::Click, kNames[n - 1],
                  [this, n](const rt::Event&) { ButtonAction(n); });
}

void Promotion::charge_question()
{
    if (questions.empty() || answers.size() < questions.size()) return;
    platform::Random* random = ctx().device.random;
    // rnd1 is a button number counted from 1, rnd2 an index into the bank counted from 0. Without
    // a random source the first question is asked with its right answer on button 1.
    rnd1 = 1 + (random ? random->below(3) : 0);
    rnd2 = random ? random->below(static_cast<int>(questions.size())) : 0;
    if (!Pcontrol) return;
    Pcontrol->at("questionTxt").setText(questions[rnd2]);
    // The right answer lands on button rnd1, the other two follow it in bank order.
    const auto& a = answers[rnd2];
    for (int k = 0; k < 3; ++k) {
        // With rnd1 = 3, k = 0, 1, 2 gives buttons 3, 1, 2, so "2 + 3 = ?" shows 5 on button 3, 4
        // on button 1 and 6 on button 2.
        const int button = (rnd1 - 1 + k) % 3 + 1;
        const std::string opt = "opt" + std::to_string(button);
        Pcontrol->at(opt + "/" + opt + "Txt").setText(a[k]);
    }
}

void Promotion::ButtonAction(int n)
{
    if (rnd1 != n) {
        resetAll();
    } else if (m_opened) {
        const auto opened = std::move(m_opened);
        m_opened = nullptr;
        resetAll();
        opened();
    } else {
        openStore();
    }
}

void Promotion::stageClick(const rt::Event& e)
{
    if (!Pcontrol) return;
    // An answer's own handler has already dealt with a click on it.
    for (int n = 1; n <= 3; ++n)
        if (auto opt = Pcontrol->findChild("opt" + std::to_string(n));
            opt && inside(e.target, *opt))
            return;
    // addParentalControl binds this listener afresh at each opening.
    Pcontrol->removeEventListener(rt::EventType::Click, "stageClick");
    resetAll();
}

void Promotion::openStore()
{
    platform::Device& device = ctx().device;
    const RefsANDROID& channel = ctx().refsANDROID;
    if (channel.isANDROID) {
        url = onSite(device.promotion.siteUrl, "kelmoapps/index.html");
        if (device.browser && !url.empty()) device.browser->open(url);
    }
    if (channel.isAMAZON) {
        url = onSite(device.promotion.siteUrl, "kelmoapps/appsamazon.html");
        if (device.browser && !url.empty()) device.browser->open(url);
    }
    if (channel.isVTECH) showVtechStore();
    resetAll();
}

void Promotion::showVtechStore()
{
    Context& c = ctx();
    platform::Device& device = c.device;
    const std::string& key = device.promotion.storeKey;
    // A missing or malformed key was reported when the settings were read.
    if (!platform::isAccessKey(key)) return;
    const double W = rt::Stage::kWidth, H = rt::Stage::kHeight;
    // The view takes 90 percent of each side and is centred: a stage of 1000 by 600 gives a view
    // of 900 by 540 at (50, 30), with the black frame visible around it.
    const int w = static_cast<int>(W * 90 / 100), h = static_cast<int>(H * 90 / 100);
    const platform::Viewport viewport{static_cast<int>(W / 2 - w / 2.0),
                                      static_cast<int>(H / 2 - h / 2.0), w, h};
    rt::Clip& stageRoot = c.stage.root();
    // The frame goes on the stage's root, above the book's timeline, and before the close button,
    // which must lie over it.
    if (mRectangle) stageRoot.addChild(mRectangle);
    if (mCloseButton) {
        stageRoot.addChild(mCloseButton);
        mCloseButton->setPosition(0, 0);
        // Closing the store takes the button off the stage and its listener with it, hence a new
        // binding at each showing.
        bind(*mCloseButton, "CloseButtonClick", &Promotion::CloseButtonClick);
    }
    if (device.webView) {
        device.webView->show(vtechStoreAddress(device.promotion.storePort, key, langueCourante),
                             viewport);
        webViewShown = true;
    }
}

void Promotion::CloseButtonClick(const rt::Event&)
{
    platform::Device& device = ctx().device;
    if (device.webView) device.webView->hide();
    webViewShown = false;
    // The clips only leave the stage; the members keep them for the next showing in this visit.
    for (const rt::ClipPtr& clip : {mCloseButton, mRectangle})
        if (clip && clip->parent()) clip->parent()->removeChild(clip);
}

void Promotion::resetAll()
{
    if (rectangle) {
        rectangle->setAlpha(0);
        if (rectangle->parent()) rectangle->parent()->removeChild(rectangle);
    }
    if (Pcontrol && Pcontrol->parent()) Pcontrol->parent()->removeChild(Pcontrol);
    // The panel is off the stage but still held, so the next question is already written on it
    // when the gate opens again.
    charge_question();
    // Only a banner now on the root is renewed. Taking it off and adding it again also reloads its
    // picture and rebinds its click.
    if (imageLoader && imageLoader->parent() == &m_root) {
        m_root.removeChild(imageLoader);
        AffichageBanniere();
    }
}

}  // namespace book
