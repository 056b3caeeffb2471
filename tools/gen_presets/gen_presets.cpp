// Writes the authored resources of the preset side into a folder:
//   presets/{corevia,lifestyle,portraiture,outdoors,exposure,legacy}.preset  the built-in presets
//   Style/preset_icons/*.svg                                                 the 46 pictograms
//   Style/Images/{trashcan,clean,play-orange}.svg                            the rows' action icons
//   resources.qrc                                                            the resource list
// Every built-in preset is a new preset (the platform's default parameters) plus its own
// settings from the table below, written by the application's own preset writer; the only
// looks used are the built-in foliage looks whose identifiers the defaults carry.
//
//   gen_presets OUTPUT_FOLDER        (the repository's resources/ folder is the usual target)
#include "PresetFile.h"
#include "PresetGroup.h"
#include "QLMVParams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// One entry of the pictogram table. The body is a fragment, not a whole SVG document: main() puts
// the XML header and a 32 by 32 svg element around it before writing the file.
struct Pictogram {
    // Bare file name with its extension, written below Style/preset_icons/. A PresetRecipe refers
    // to a pictogram by this same text, so a rename here has to be made in the recipes too.
    const char* file;
    // Markup that goes between the opening and closing svg tags byte for byte. Nothing is escaped
    // on the way, so it must already be well-formed XML, with coordinates meant for a 0 0 32 32
    // view box.
    const char* body;
};
#include "Pictograms.inc"

// Same layout as Pictogram, but main() wraps these bodies in a frame 16 wide and 24 high and
// writes them to Style/Images/. A body drawn for one table therefore does not fit the other.
struct ActionIcon {
    const char* file;
    const char* body;
};
#include "ActionIcons.inc"

// Names or descriptions in the five languages of the built-in files.
struct Texts {
    // The table fills these members by position, in the order en, de, fr, es, zh. All five have
    // the same type, so two swapped strings still compile and only show up as a text under the
    // wrong language. A null member leaves that language out, see languages().
    const char* en;
    const char* de;
    const char* fr;
    const char* es;
    const char* zh;
};

// Everything that distinguishes one built-in preset from a new one. makePreset() turns it into a
// Preset; the members are filled by position in groups().
struct PresetRecipe {
    // Unique over the whole table, not just within a group. The hundreds digit follows the group:
    // 101 to 104 are in the first one, 601 to 604 in the last.
    int uid;
    // Copied unchanged into the preset. It is 4 except in the legacy group, which has two presets
    // of version 2 and two of version 3.
    int version;
    Texts name;
    Texts description;
    const char* icon;  // a pictogram of kPictograms, or null
    // Called once, on the parameters of a freshly made preset. It states differences only: a field
    // it does not assign keeps its default. It must not be left empty, because makePreset() calls
    // it without a test and an empty std::function throws.
    std::function<void(LMVParams&)> settings;
};

// One group becomes one .preset file. The presets are appended in the order they have here.
struct GroupRecipe {
    // Base name without folder or extension: "corevia" becomes presets/corevia.preset. It is read
    // as Latin-1 and also copied into the resource list, so plain ASCII is the right choice.
    const char* file;
    Texts name;
    std::vector<PresetRecipe> presets;
};

// ---- the corrections the presets share ------------------------------------------------------

// The automatic correction: exposure and contrast, colour cast, noise and sharpness, red eyes.
void automatic(LMVParams& p)
{
    // The group switches are set along with the single corrections. bGroupSkin, bGroupFace and
    // bGroupMakeup are not among them, so a recipe that needs one sets it itself or, for the skin
    // group, calls skin().
    p.bGroupTone = p.bGroupColor = p.bGroupDetails = p.bGroupEyes = true;
    // Only the switches are set, not the amount: a recipe that does not assign p.contrast gets the
    // contrast strength of a new preset.
    p.exposureOn = p.contrastOn = true;
    p.tintOn = true;
    // The one amount here that a recipe later replaces: Snow raises it to 0.8.
    p.tintScale = 0.5f;
    p.noiseRemovalOn = p.sharpenOn = true;
    p.redeye = 1;
}

// "TCC" is not a colour strength: the engine takes it as the percentile index of the black level,
// and a value of n sends the darkest (n + 1) / 10 % of the samples to black before the tone
// curves (the 40 it once had blocked the shadows of most photographs). The presets leave it
// off; colour comes from the vibrancy look and the fidelity correction.

// The built-in vibrancy look, applied after the faces; 0-100 is its opacity.
void vibrancy(LMVParams& p, int amount)
{
    // Switch and amount go together, so a recipe cannot set an opacity and forget to turn the look
    // on. The amount is not clamped; the recipes use 20 to 40.
    p.bBuiltinOutLutVibrancy = true;
    p.iBuiltinOutLutVibrancy = amount;
}

// The engine's fidelity correction (colour fidelity; mode 1 is the vivid one), at its default
// strength.
void fidelity(LMVParams& p, int mode)
{
    // No strength is assigned, which is what keeps the default one. The recipes that call this,
    // Zentro Vivid and Landscape, both pass mode 1.
    p.DCFOn = true;
    p.DCF = mode;
}

// Skin smoothing at the given amount, which is stored without a range check; the recipes use 20
// (Children) to 70 (Glamour).
void skin(LMVParams& p, int smooth)
{
    // automatic() leaves the skin group alone, so it is switched on here together with the
    // smoothing.
    p.bGroupSkin = true;
    p.fbSmoothOn = true;
    p.fbSmooth = smooth;
}

// Highlight preservation: pulls the tone curves' gains of bright levels toward 1.
void highlights(LMVParams& p, int amount)
{
    // The amount is stored as given. The recipes range from 40 for Snow to 80 for Bright Sun; a
    // higher amount holds bright levels closer to their original value.
    p.bHighlightPreservation = true;
    p.iHighlightPreservation = amount;
}

// ---- the table -------------------------------------------------------------------------------

std::vector<GroupRecipe> groups()
{
    // The order of the groups is the order in which main() writes the files and lists them as
    // resources. Each recipe starts with automatic() and then adds or replaces single fields, so a
    // change to automatic() reaches all the presets, the legacy ones included.
    return {
        {"corevia",
         {"Lumivant Corevia", "Lumivant Corevia", "Lumivant Corevia", "Lumivant Corevia", "Lumivant Corevia"},
         {
             {101, 4,
              {"Zentro '21", "Zentro '21", "Zentro '21", "Zentro '21", "Zentro '21"},
              {"The complete automatic correction: light, colour, detail, skin and eyes.",
               "Die vollständige automatische Korrektur: Licht, Farbe, Details, Haut und Augen.",
               "La correction automatique complète : lumière, couleur, détails, peau et yeux.",
               "La corrección automática completa: luz, color, detalle, piel y ojos.",
               "完整的自动校正：光线、色彩、细节、肌肤和眼睛。"},
              "941-brightness-selected.svg",
              [](LMVParams& p) {
                  automatic(p);
                  // A touch more tone-curve contrast and the vibrancy look give the colour the
                  // automatic correction alone leaves flat; local contrast (a wide unsharp mask)
                  // stays off: even at 5 it clipped whites on three photographs of the look set.
                  p.contrast = 0.6f;
                  // Half the opacity that Zentro Vivid uses.
                  vibrancy(p, 20);
                  skin(p, 30);
              }},
             {102, 4,
              {"Zentro Classic", "Zentro Klassisch", "Zentro Classique", "Zentro Clásico", "Zentro 经典"},
              {"The automatic correction of earlier releases: light, colour cast and sharpness.",
               "Die automatische Korrektur früherer Versionen: Licht, Farbstich und Schärfe.",
               "La correction automatique des versions précédentes : lumière, dominante et netteté.",
               "La corrección automática de versiones anteriores: luz, dominante de color y nitidez.",
               "早期版本的自动校正：光线、偏色和锐度。"},
              "568-photo.svg", [](LMVParams& p) { automatic(p); }},
             {103, 4,
              {"Zentro Vivid", "Zentro Lebendig", "Zentro Éclatant", "Zentro Vívido", "Zentro 鲜艳"},
              {"Stronger colours and contrast for flat, grey-looking pictures.",
               "Kräftigere Farben und mehr Kontrast für flaue, graue Bilder.",
               "Des couleurs et un contraste plus forts pour les images ternes.",
               "Colores y contraste más intensos para fotos planas y grises.",
               "为平淡、灰暗的照片增强色彩和对比度。"},
              "942-contrast-selected.svg",
              [](LMVParams& p) {
                  automatic(p);
                  vibrancy(p, 40);
                  // The highest contrast in the table; Zentro Soft has the lowest with 0.35.
                  p.contrast = 0.65f;
                  fidelity(p, 1);
              }},
             {104, 4,
              {"Zentro Soft", "Zentro Weich", "Zentro Doux", "Zentro Suave", "Zentro 柔和"},
              {"A gentle correction with soft light and protected highlights.",
               "Eine sanfte Korrektur mit weichem Licht und geschützten Lichtern.",
               "Une correction douce, lumière tendre et hautes lumières préservées.",
               "Una corrección suave con luz tenue y luces altas protegidas.",
               "柔和的校正，光线柔美并保护高光。"},
              "748-heart-selected.svg",
              [](LMVParams& p) {
                  automatic(p);
                  p.contrast = 0.35f;
                  p.lightDiffusionOn = true;
                  // The diffusion amount is given here, while Glamour and High Key only switch
                  // diffusion on and so keep the default amount.
                  p.iLightDiffusion = 40;
                  highlights(p, 60);
              }},
         }},
        {"lifestyle",
         {"Lifestyle", "Lifestyle", "Art de vivre", "Estilo de vida", "生活方式"},
         {
             {201, 4,
              {"Food", "Essen", "Cuisine", "Comida", "美食"},
              {"Rich, appetising colours and crisp detail.", "Satte, appetitliche Farben und klare Details.",
               "Des couleurs riches et appétissantes, des détails nets.",
               "Colores intensos y apetitosos con detalle nítido.", "浓郁诱人的色彩和清晰的细节。"},
              "510-beverage.svg",
              [](LMVParams& p) {
                  automatic(p);
                  vibrancy(p, 30);
                  // automatic() has already switched sharpening on, so only the scale is given.
                  // Pets goes a step further with 0.8.
                  p.shrp_scal_1 = 0.7f;
              }},
             {202, 4,
              {"Pets", "Haustiere", "Animaux", "Mascotas", "宠物"},
              {"Fur and eyes in sharp detail.", "Fell und Augen gestochen scharf.",
               "Le pelage et les yeux bien nets.", "Pelaje y ojos con detalle nítido.", "毛发和眼睛清晰锐利。"},
              "1181-dog-selected.svg",
              [](LMVParams& p) {
                  automatic(p);
                  p.shrp_scal_1 = 0.8f;
              }},
             {203, 4,
              {"Interiors", "Innenräume", "Intérieurs", "Interiores", "室内"},
              {"Brighter rooms with windows that keep their detail.",
               "Hellere Räume, deren Fenster ihre Zeichnung behalten.",
               "Des pièces plus claires, des fenêtres qui gardent leurs détails.",
               "Estancias más luminosas con ventanas que conservan el detalle.", "室内更明亮，窗户保留细节。"},
              "507-church.svg",
              [](LMVParams& p) {
                  automatic(p);
                  // Goes with the exposure table chosen below: that one lifts the whole room, and
                  // this holds back the gain of levels that are already bright, such as the
                  // windows.
                  highlights(p, 70);
                  // The moderate exposure table lifts the room; the average-preference bias
                  // curve it used to take deepened every shadow instead.
                  p.aggressive = 1;
              }},
             {204, 4,
              {"Night Out", "Abends unterwegs", "Soirée", "Noche", "夜生活"},
              {"Lifts dark party pictures and calms their noise.",
               "Hellt dunkle Partybilder auf und beruhigt ihr Rauschen.",
               "Éclaircit les photos de soirée sombres et réduit leur bruit.",
               "Aclara fotos oscuras de fiesta y reduce su ruido.", "提亮昏暗的聚会照片并减少噪点。"},
              "927-film-roll-selected.svg",
              [](LMVParams& p) {
                  automatic(p);
                  // Noise removal itself is on from automatic(). Low Light uses the stronger
                  // value, 15.
                  p.noiseStrength = 10;
                  skin(p, 25);
              }},
         }},
        {"portraiture",
         {"Portraits", "Porträts", "Portraits", "Retratos", "人像"},
         {
             {301, 4,
              {"Natural Portrait", "Natürliches Porträt", "Portrait naturel", "Retrato natural", "自然人像"},
              {"Even skin and bright eyes that still look like you.",
               "Ebenmäßige Haut und klare Augen, ganz natürlich.",
               "Une peau unifiée et des yeux lumineux, tout en naturel.",
               "Piel uniforme y ojos luminosos, con naturalidad.", "肤色均匀、眼神明亮，依然自然。"},
              "973-user-selected.svg",
              [](LMVParams& p) {
                  automatic(p);
                  skin(p, 40);
                  // No group switch is needed for what follows: skin() has set bGroupSkin and
                  // automatic() has set bGroupEyes.
                  p.skinToneCorrectionOn = true;
                  p.skinToneScale = 0.6f;
                  p.fbEyeEnhanceOn = true;
                  p.fbEyeEnhance = 30;
              }},
             {302, 4,
              {"Glamour", "Glamour", "Glamour", "Glamour", "魅力"},
              {"Smooth skin, a touch of blush and sparkling eyes.",
               "Glatte Haut, ein Hauch Rouge und strahlende Augen.",
               "Peau lissée, une touche de blush et des yeux pétillants.",
               "Piel suave, un toque de rubor y ojos brillantes.", "光滑的肌肤、淡淡的腮红和闪亮的眼睛。"},
              "833-diamond-selected.svg",
              [](LMVParams& p) {
                  automatic(p);
                  skin(p, 70);
                  p.fbBlemishOn = true;
                  p.fbBlemish = 60;
                  // automatic() does not set this group and no helper does, so the recipe sets it
                  // next to the blush it uses. The same goes for bGroupFace and the teeth below.
                  p.bGroupMakeup = true;
                  p.fbBlushOn = true;
                  p.fbBlush = 30;
                  p.fbEyeEnlargeOn = true;
                  p.fbEyeEnlarge = 20;
                  p.fbCatchlightOn = true;
                  p.fbCatchlight = 40;
                  p.bGroupFace = true;
                  p.fbTeethOn = true;
                  p.fbTeeth = 40;
                  p.lightDiffusionOn = true;
              }},
             {303, 4,
              {"Children", "Kinder", "Enfants", "Niños", "儿童"},
              {"A light touch for young faces.", "Zurückhaltend für junge Gesichter.",
               "Une retouche légère pour les jeunes visages.", "Un toque ligero para caras jóvenes.",
               "为稚嫩的面孔轻度修饰。"},
              "951-baby-selected.svg",
              [](LMVParams& p) {
                  automatic(p);
                  // The lowest smoothing in the table, and the eye amount below is 20 where
                  // Natural Portrait has 30.
                  skin(p, 20);
                  p.fbEyeEnhanceOn = true;
                  p.fbEyeEnhance = 20;
              }},
             {304, 4,
              {"Group Photo", "Gruppenfoto", "Photo de groupe", "Foto de grupo", "合影"},
              {"Every face corrected, red eyes removed.", "Jedes Gesicht korrigiert, rote Augen entfernt.",
               "Chaque visage corrigé, yeux rouges supprimés.", "Cada cara corregida, ojos rojos eliminados.",
               "校正每张面孔，去除红眼。"},
              "895-user-group-selected.svg",
              [](LMVParams& p) {
                  automatic(p);
                  skin(p, 30);
                  // Set by hand because automatic() leaves the face group alone. The red eye
                  // removal named in the description needs no line here; it comes from
                  // automatic().
                  p.bGroupFace = true;
                  p.fbTeethOn = true;
                  p.fbTeeth = 30;
              }},
         }},
        {"outdoors",
         {"Outdoors", "Draußen", "Plein air", "Exteriores", "户外"},
         {
             {401, 4,
              {"Landscape", "Landschaft", "Paysage", "Paisaje", "风景"},
              {"Deep colours and clear distances.", "Satte Farben und klare Fernsicht.",
               "Des couleurs profondes et des lointains clairs.", "Colores profundos y lejanías nítidas.",
               "深邃的色彩和清晰的远景。"},
              "879-mountains-selected.svg",
              [](LMVParams& p) {
                  automatic(p);
                  vibrancy(p, 30);
                  // The same vivid mode as Zentro Vivid, but the contrast strength stays at its
                  // default.
                  fidelity(p, 1);
              }},
             {402, 4,
              {"Foliage", "Laub", "Feuillage", "Follaje", "树叶"},
              {"Fresh greens and warm browns for trees and fields.",
               "Frisches Grün und warmes Braun für Bäume und Felder.",
               "Des verts frais et des bruns chauds pour les arbres et les champs.",
               "Verdes frescos y marrones cálidos para árboles y campos.", "为树木和田野带来清新的绿色和温暖的棕色。"},
              "936-tree-selected.svg",
              [](LMVParams& p) {
                  automatic(p);
                  // A single switch serves both looks; the two amounts below weight green and
                  // brown separately.
                  p.bBuiltinInLutFoliage = true;
                  p.iBuiltinInLutFoliageGreen = 40;
                  p.iBuiltinInLutFoliageBrown = 20;
              }},
             {403, 4,
              {"Beach", "Strand", "Plage", "Playa", "海滩"},
              {"Bright sand and sea without burnt-out highlights.",
               "Heller Sand und Meer ohne ausgefressene Lichter.",
               "Sable clair et mer sans hautes lumières brûlées.", "Arena y mar luminosos sin luces quemadas.",
               "明亮的沙滩和大海，高光不过曝。"},
              "681-weather-sunny.svg",
              [](LMVParams& p) {
                  automatic(p);
                  highlights(p, 70);
                  vibrancy(p, 20);
              }},
             {404, 4,
              {"Snow", "Schnee", "Neige", "Nieve", "雪景"},
              {"White snow instead of grey or blue.", "Weißer Schnee statt grau oder blau.",
               "Une neige blanche plutôt que grise ou bleue.", "Nieve blanca en lugar de gris o azul.",
               "让雪景洁白，而非灰暗或偏蓝。"},
              "683-weather-cloudy.svg",
              [](LMVParams& p) {
                  automatic(p);
                  // Has to come after automatic(), which sets this field to 0.5. With the order
                  // reversed the stronger cast correction would be lost without any error.
                  p.tintScale = 0.8f;
                  highlights(p, 40);
              }},
         }},
        {"exposure",
         {"Exposure", "Belichtung", "Exposition", "Exposición", "曝光"},
         {
             {501, 4,
              {"Backlit", "Gegenlicht", "Contre-jour", "Contraluz", "逆光"},
              {"Brings faces and shadows out of the dark.", "Holt Gesichter und Schatten aus dem Dunkel.",
               "Sort les visages et les ombres de l'obscurité.", "Saca caras y sombras de la oscuridad.",
               "让面孔和阴影走出黑暗。"},
              "682-weather-partly-cloudy.svg",
              [](LMVParams& p) {
                  automatic(p);
                  // The aggressive exposure table up to the full strength lifts a dark subject;
                  // the bias curve it used to take (skin depth 130) blocked the shadows it
                  // was meant to open.
                  p.aggressive = 2;
                  p.governor = 100;
                  // The exposure lift above acts on the whole picture; this tempers it in the
                  // bright background behind the subject.
                  highlights(p, 50);
              }},
             {502, 4,
              {"Low Light", "Wenig Licht", "Faible lumière", "Poca luz", "弱光"},
              {"More light and less noise for dim scenes.", "Mehr Licht und weniger Rauschen bei trüben Szenen.",
               "Plus de lumière et moins de bruit pour les scènes sombres.",
               "Más luz y menos ruido en escenas tenues.", "为昏暗场景增加亮度并减少噪点。"},
              "652-moon.svg",
              [](LMVParams& p) {
                  automatic(p);
                  p.noiseStrength = 15;
                  // The moderate table, as in Interiors; Backlit takes the aggressive one.
                  p.aggressive = 1;
              }},
             {503, 4,
              {"Bright Sun", "Pralle Sonne", "Plein soleil", "Sol intenso", "烈日"},
              {"Softer contrast and kept highlights under a hard sun.",
               "Weicherer Kontrast und erhaltene Lichter bei harter Sonne.",
               "Un contraste adouci et des hautes lumières préservées en plein soleil.",
               "Contraste más suave y luces conservadas bajo sol intenso.", "在强烈阳光下柔化对比并保留高光。"},
              "959-thermometer-selected.svg",
              [](LMVParams& p) {
                  automatic(p);
                  highlights(p, 80);
                  p.contrast = 0.4f;
              }},
             {504, 4,
              {"High Key", "High Key", "High Key", "Clave alta", "高调"},
              {"A bright, airy look with gentle contrast.", "Ein heller, luftiger Look mit sanftem Kontrast.",
               "Un rendu clair et aérien au contraste doux.", "Un aspecto luminoso y etéreo con contraste suave.",
               "明亮通透、对比柔和的风格。"},
              "726-star-selected.svg",
              [](LMVParams& p) {
                  automatic(p);
                  // No other recipe assigns ASSOn or strength; the rest keep the defaults for
                  // both.
                  p.ASSOn = false;
                  p.strength = 130;
                  p.contrast = 0.4f;
                  p.lightDiffusionOn = true;
              }},
         }},
        {"legacy",
         {"Legacy", "Frühere Versionen", "Anciennes versions", "Versiones anteriores", "旧版"},
         {
             {601, 2,
              {"Classic Auto", nullptr, nullptr, nullptr, nullptr},
              {"The automatic correction of the first releases.", nullptr, nullptr, nullptr, nullptr},
              nullptr, [](LMVParams& p) { automatic(p); }},
             {602, 2,
              {"Classic Portrait", nullptr, nullptr, nullptr, nullptr},
              {"The first releases' portrait correction.", nullptr, nullptr, nullptr, nullptr},
              nullptr,
              [](LMVParams& p) {
                  automatic(p);
                  // The same smoothing as Natural Portrait, without its skin tone and eye
                  // settings. With null texts and a null icon in the recipe, this preset has
                  // English texts only and no icon entry.
                  skin(p, 40);
              }},
             {603, 3,
              {"Classic Scenic", "Klassisch Landschaft", "Paysage classique", "Paisaje clásico", "经典风景"},
              {"Scenery as the earlier releases corrected it.", "Landschaften wie in früheren Versionen.",
               "Les paysages comme les corrigeaient les versions précédentes.",
               "Paisajes como los corregían las versiones anteriores.", "按早期版本方式校正的风景。"},
              "385-mountain.svg",
              [](LMVParams& p) {
                  automatic(p);
                  vibrancy(p, 20);
              }},
             {604, 3,
              {"Classic Vivid", "Klassisch Lebendig", "Éclatant classique", "Vívido clásico", "经典鲜艳"},
              {"Strong colours as the earlier releases made them.", "Kräftige Farben wie in früheren Versionen.",
               "Des couleurs fortes comme dans les versions précédentes.",
               "Colores intensos como en las versiones anteriores.", "按早期版本方式呈现的浓烈色彩。"},
              "856-lightning-bolt-selected.svg",
              [](LMVParams& p) {
                  automatic(p);
                  // The opacity of Zentro Vivid, without its raised contrast and fidelity
                  // correction.
                  vibrancy(p, 40);
              }},
         }},
    };
}

// Turns a Texts into a map from language code to text. Null members get no entry: the name of
// preset 601 gives a map holding just "en". An empty string is not null and would be stored as an
// empty text.
QMap<QString, QString> languages(const Texts& t)
{
    QMap<QString, QString> map;
    // Codes are paired with members by name, so this list does not depend on the member order in
    // Texts.
    const std::pair<const char*, const char*> entries[] = {
        {"en", t.en}, {"de", t.de}, {"fr", t.fr}, {"es", t.es}, {"zh", t.zh}};
    for (const auto& [lang, text] : entries)
        if (text)
            map.insert(QString::fromLatin1(lang), QString::fromUtf8(text));
    return map;
}

// Builds a preset from its recipe. The shared pointer is handed on to PresetGroup::appendPreset()
// by main().
QSharedPointer<Preset> makePreset(const PresetRecipe& r)
{
    QSharedPointer<Preset> p(new Preset);
    p->uid = r.uid;
    p->version = r.version;
    p->names = languages(r.name);
    p->descriptions = languages(r.description);
    p->readOnly = p->readOnly4 = true;
    // Without an icon the list stays as the new preset has it. The text is joined as a plain path
    // and nothing looks for the file, so a mistyped pictogram name is not noticed here.
    if (r.icon)
        p->iconFiles.append({QStringLiteral("builtIn"), QByteArray(Preset::BUILT_IN_ICON_FOLDER) + r.icon});
    // The recipe works by reference on the preset's own first parameter set, so nothing has to be
    // copied back. params(0) must exist in a new preset, since the pointer is not tested.
    r.settings(*p->params(0));
    return p;
}

// Writes a whole file or leaves the old one as it was: QSaveFile collects the data in a temporary
// file and replaces the target only in commit().
bool writeText(const QString& path, const QByteArray& text)
{
    QSaveFile file(path);
    // The steps stop at the first failure, and without commit() the temporary data is dropped.
    // Comparing the count with the size catches both an error (-1) and a short write. The file is
    // opened without text mode, so line ends stay as given.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush() && file.commit();
}

}  // namespace

// Returns 0 on success, 2 for a wrong call and 1 for a failure. It stops at the first failure;
// files finished before that remain in the folder.
int main(int argc, char** argv)
{
    // Takes argc by reference and may remove options that Qt handles itself, so the argument count
    // is tested after this line.
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_presets OUTPUT_FOLDER\n");
        return 2;
    }
    // Converts the argument from the system's file name encoding, so folders with non-ASCII names
    // work.
    const QDir out(QFile::decodeName(argv[1]));
    // All folders are made before the first write because QSaveFile does not create missing ones.
    // mkpath() also succeeds for a folder that is already there, so the tool can run again over
    // its own output.
    if (!out.mkpath(QStringLiteral("presets")) || !out.mkpath(QStringLiteral("Style/preset_icons")) ||
        !out.mkpath(QStringLiteral("Style/Images"))) {
        std::fprintf(stderr, "gen_presets: cannot create the folders in %s\n", argv[1]);
        return 1;
    }
    // The list grows along with the files, each entry being added after its file was written.
    // Paths are relative to the list, and with prefix "/" presets/corevia.preset is reached as
    // :/presets/corevia.preset.
    QByteArray qrc = "<!-- Written by tools/gen_presets. -->\n<RCC>\n  <qresource prefix=\"/\">\n";
    for (const GroupRecipe& recipe : groups()) {
        // Declared before the PresetFile below, which is given its address, so the group is still
        // alive when the file is saved and destroyed.
        PresetGroup group;
        group.setNames(languages(recipe.name));
        group.setReadOnly(true);
        for (const PresetRecipe& r : recipe.presets)
            group.appendPreset(makePreset(r));
        PresetFile file;
        // Each file holds exactly one group.
        file.setGroups({&group});
        const QString name = QStringLiteral("presets/%1.preset").arg(QLatin1String(recipe.file));
        if (!file.save(out.filePath(name), false)) {
            std::fprintf(stderr, "gen_presets: cannot write %s\n", qPrintable(out.filePath(name)));
            return 1;
        }
        // The name goes into the XML unescaped, so file names in the tables must not contain
        // characters such as & or <.
        qrc += "    <file>" + name.toUtf8() + "</file>\n";
    }
    for (const Pictogram& icon : kPictograms) {
        // Starting with a QByteArray makes each + append text; plain character pointers cannot be
        // added.
        const QByteArray svg = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
                                          "viewBox=\"0 0 32 32\">") +
                               icon.body + "</svg>\n";
        const QString name = QStringLiteral("Style/preset_icons/%1").arg(QLatin1String(icon.file));
        if (!writeText(out.filePath(name), svg)) {
            std::fprintf(stderr, "gen_presets: cannot write %s\n", qPrintable(out.filePath(name)));
            return 1;
        }
        qrc += "    <file>" + name.toUtf8() + "</file>\n";
    }
    for (const ActionIcon& icon : kActionIcons) {
        // The view box equals the width and height, so one unit in the body is one pixel at the
        // nominal size.
        const QByteArray svg = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"24\" "
                                          "viewBox=\"0 0 16 24\">") +
                               icon.body + "</svg>\n";
        // Shares this folder with nothing from the pictogram table, so equal file names in the two
        // tables would not collide.
        const QString name = QStringLiteral("Style/Images/%1").arg(QLatin1String(icon.file));
        if (!writeText(out.filePath(name), svg)) {
            std::fprintf(stderr, "gen_presets: cannot write %s\n", qPrintable(out.filePath(name)));
            return 1;
        }
        qrc += "    <file>" + name.toUtf8() + "</file>\n";
    }
    qrc += "  </qresource>\n</RCC>\n";
    // Written last, after every file it names. If an earlier step fails, a list from a previous
    // run stays as it was.
    if (!writeText(out.filePath(QStringLiteral("resources.qrc")), qrc)) {
        std::fprintf(stderr, "gen_presets: cannot write the resource list\n");
        return 1;
    }
    return 0;
}
