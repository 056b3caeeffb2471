#!/usr/bin/env python3
"""Writes the correction window's translation sources resources/translations/language_<code>.ts
(en, de, fr, es, ru, zh) from the table below: the menus, the menu actions and the texts the
window sets itself. The build turns them into .qm files with lrelease. Usage:
    gen_translations.py <repository> [--check]
With --check nothing is written; the exit code tells whether the files are what it would write."""
import sys
from pathlib import Path
from xml.sax.saxutils import escape

LANGUAGES = {"en": "en_US", "de": "de_DE", "fr": "fr_FR", "es": "es_ES", "ru": "ru_RU", "zh": "zh_CN"}

# source: {language: translation}; English keeps the source text.
MESSAGES = [
    ("&File", {"de": "&Datei", "fr": "&Fichier", "es": "&Archivo", "ru": "&Файл", "zh": "文件(&F)"}),
    ("&Edit", {"de": "&Bearbeiten", "fr": "&Édition", "es": "&Editar", "ru": "&Правка", "zh": "编辑(&E)"}),
    ("&View", {"de": "&Ansicht", "fr": "&Affichage", "es": "&Ver", "ru": "&Вид", "zh": "视图(&V)"}),
    ("&Help", {"de": "&Hilfe", "fr": "&Aide", "es": "Ay&uda", "ru": "&Справка", "zh": "帮助(&H)"}),
    ("&Open...", {"de": "Ö&ffnen...", "fr": "&Ouvrir...", "es": "&Abrir...", "ru": "&Открыть...", "zh": "打开(&O)..."}),
    ("&Save", {"de": "&Speichern", "fr": "&Enregistrer", "es": "&Guardar", "ru": "&Сохранить", "zh": "保存(&S)"}),
    ("&Save and Close", {"de": "Speichern und &schließen", "fr": "Enregistrer et &fermer",
                         "es": "Guardar y &cerrar", "ru": "Сохранить и &закрыть", "zh": "保存并关闭(&S)"}),
    ("S&ave As...", {"de": "Speichern &unter...", "fr": "Enregistrer &sous...", "es": "Guardar &como...",
                     "ru": "Сохранить &как...", "zh": "另存为(&A)..."}),
    ("Sa&ve All", {"de": "&Alle speichern", "fr": "Tout en&registrer", "es": "Guardar &todo",
                   "ru": "Сохранить &все", "zh": "全部保存(&V)"}),
    ("&Close", {"de": "S&chließen", "fr": "&Fermer", "es": "&Cerrar", "ru": "&Закрыть", "zh": "关闭(&C)"}),
    ("C&lose All", {"de": "A&lle schließen", "fr": "Tout fer&mer", "es": "Cerrar to&do", "ru": "Закрыть в&се",
                    "zh": "全部关闭(&L)"}),
    ("&Print...", {"de": "&Drucken...", "fr": "&Imprimer...", "es": "&Imprimir...", "ru": "&Печать...",
                   "zh": "打印(&P)..."}),
    ("&Copy Settings", {"de": "Einstellungen &kopieren", "fr": "&Copier les réglages", "es": "&Copiar ajustes",
                        "ru": "&Копировать настройки", "zh": "复制设置(&C)"}),
    ("&Paste Settings", {"de": "Einstellungen &einfügen", "fr": "Co&ller les réglages", "es": "&Pegar ajustes",
                         "ru": "&Вставить настройки", "zh": "粘贴设置(&P)"}),
    ("S&ync Settings", {"de": "Einstellungen a&bgleichen", "fr": "S&ynchroniser les réglages",
                        "es": "S&incronizar ajustes", "ru": "С&инхронизировать настройки", "zh": "同步设置(&Y)"}),
    ("Sync Settings To A&ll", {"de": "Einstellungen auf a&lle übertragen", "fr": "Synchroniser les réglages sur &tout",
                               "es": "Sincronizar ajustes con &todas", "ru": "Синхронизировать настройки для &всех",
                               "zh": "同步设置到全部(&L)"}),
    ("Export To API", {"de": "Für die API exportieren", "fr": "Exporter vers l'API", "es": "Exportar a la API",
                       "ru": "Экспорт для API", "zh": "导出到 API"}),
    ("&Single View", {"de": "&Einzelansicht", "fr": "Vue &simple", "es": "Vista &única", "ru": "&Одиночный вид",
                      "zh": "单图视图(&S)"}),
    ("&Dual View", {"de": "&Vorher/Nachher", "fr": "Vue &double", "es": "Vista &doble", "ru": "&Двойной вид",
                    "zh": "双图视图(&D)"}),
    ("&6-Up View", {"de": "&6er-Ansicht", "fr": "Vue &6 images", "es": "Vista de &6", "ru": "Вид &6 снимков",
                    "zh": "六图视图(&6)"}),
    ("&First Image", {"de": "&Erstes Bild", "fr": "&Première image", "es": "&Primera imagen",
                      "ru": "&Первый снимок", "zh": "第一张图像(&F)"}),
    ("&Previous Image", {"de": "&Vorheriges Bild", "fr": "Image &précédente", "es": "Imagen &anterior",
                         "ru": "П&редыдущий снимок", "zh": "上一张图像(&P)"}),
    ("&Next Image", {"de": "&Nächstes Bild", "fr": "Image &suivante", "es": "Imagen &siguiente",
                     "ru": "&Следующий снимок", "zh": "下一张图像(&N)"}),
    ("&Last Image", {"de": "&Letztes Bild", "fr": "&Dernière image", "es": "Ú&ltima imagen",
                     "ru": "П&оследний снимок", "zh": "最后一张图像(&L)"}),
    ("Face, Blink, Smile Detection", {"de": "Gesichts-, Blinzel- und Lächelerkennung",
                                      "fr": "Détection des visages, clignements et sourires",
                                      "es": "Detección de caras, parpadeos y sonrisas",
                                      "ru": "Обнаружение лиц, моргания и улыбок", "zh": "人脸、眨眼、微笑检测"}),
    ("&About", {"de": "&Über", "fr": "À &propos", "es": "&Acerca de", "ru": "&О программе", "zh": "关于(&A)"}),
    ("User &Manual", {"de": "&Handbuch", "fr": "&Manuel d'utilisation", "es": "&Manual del usuario",
                      "ru": "&Руководство", "zh": "用户手册(&M)"}),
    ("Get &Support", {"de": "&Support", "fr": "Obtenir de l'&aide", "es": "Obtener &soporte",
                      "ru": "&Поддержка", "zh": "获取支持(&S)"}),
    ("Help", {"de": "Hilfe", "fr": "Aide", "es": "Ayuda", "ru": "Справка", "zh": "帮助"}),
    ("Undo", {"de": "Rückgängig", "fr": "Annuler", "es": "Deshacer", "ru": "Отменить", "zh": "撤销"}),
    ("Redo", {"de": "Wiederholen", "fr": "Rétablir", "es": "Rehacer", "ru": "Повторить", "zh": "重做"}),
    ("Open In External Editor", {"de": "In externem Editor öffnen", "fr": "Ouvrir dans un éditeur externe",
                                 "es": "Abrir en un editor externo", "ru": "Открыть во внешнем редакторе",
                                 "zh": "在外部编辑器中打开"}),
    ("Save", {"de": "Speichern", "fr": "Enregistrer", "es": "Guardar", "ru": "Сохранить", "zh": "保存"}),
    ("Save All", {"de": "Alle speichern", "fr": "Tout enregistrer", "es": "Guardar todo", "ru": "Сохранить все",
                  "zh": "全部保存"}),
    ("Close", {"de": "Schließen", "fr": "Fermer", "es": "Cerrar", "ru": "Закрыть", "zh": "关闭"}),
    ("Cancel", {"de": "Abbrechen", "fr": "Annuler", "es": "Cancelar", "ru": "Отмена", "zh": "取消"}),
    ("Apply", {"de": "Anwenden", "fr": "Appliquer", "es": "Aplicar", "ru": "Применить", "zh": "应用"}),
    ("Sync All", {"de": "Alle abgleichen", "fr": "Tout synchroniser", "es": "Sincronizar todo",
                  "ru": "Синхронизировать все", "zh": "全部同步"}),
    ("Sync Forward", {"de": "Vorwärts abgleichen", "fr": "Synchroniser la suite", "es": "Sincronizar siguientes",
                      "ru": "Синхронизировать далее", "zh": "向后同步"}),
    ("loading...", {"de": "wird geladen...", "fr": "chargement...", "es": "cargando...", "ru": "загрузка...",
                    "zh": "正在加载..."}),
    ("Syncing: ", {"de": "Abgleich: ", "fr": "Synchronisation : ", "es": "Sincronizando: ",
                   "ru": "Синхронизация: ", "zh": "正在同步："}),
    ("Select one or more files to open", {"de": "Eine oder mehrere Dateien zum Öffnen wählen",
                                          "fr": "Choisissez un ou plusieurs fichiers à ouvrir",
                                          "es": "Seleccione uno o más archivos para abrir",
                                          "ru": "Выберите один или несколько файлов", "zh": "选择要打开的一个或多个文件"}),
    ("Select Source folder", {"de": "Quellordner wählen", "fr": "Choisissez le dossier source",
                              "es": "Seleccione la carpeta de origen", "ru": "Выберите исходную папку",
                              "zh": "选择源文件夹"}),
]

# Plural forms by count: English one/other, German, French and Spanish one/other, Russian
# one/few/many, Chinese one form.
PLURALS = [
    ("Next Image(s)", {"en": ["Next Image", "Next Images"], "de": ["Nächstes Bild", "Nächste Bilder"],
                       "fr": ["Image suivante", "Images suivantes"], "es": ["Imagen siguiente", "Imágenes siguientes"],
                       "ru": ["Следующий снимок", "Следующие снимки", "Следующие снимки"], "zh": ["下一张图像"]}),
    ("Previous Image(s)", {"en": ["Previous Image", "Previous Images"], "de": ["Vorheriges Bild", "Vorherige Bilder"],
                           "fr": ["Image précédente", "Images précédentes"],
                           "es": ["Imagen anterior", "Imágenes anteriores"],
                           "ru": ["Предыдущий снимок", "Предыдущие снимки", "Предыдущие снимки"],
                           "zh": ["上一张图像"]}),
]


def ts_text(code):
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<!DOCTYPE TS>",
           f'<TS version="2.1" language="{LANGUAGES[code]}">', "<context>", "    <name>MainWindow</name>"]
    for source, texts in MESSAGES:
        target = source if code == "en" else texts[code]
        out += ["    <message>", f"        <source>{escape(source)}</source>",
                f"        <translation>{escape(target)}</translation>", "    </message>"]
    for source, forms in PLURALS:
        out += ['    <message numerus="yes">', f"        <source>{escape(source)}</source>", "        <translation>"]
        out += [f"            <numerusform>{escape(f)}</numerusform>" for f in forms[code]]
        out += ["        </translation>", "    </message>"]
    out += ["</context>", "</TS>", ""]
    return "\n".join(out)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    folder = Path(sys.argv[1]) / "resources" / "translations"
    check = "--check" in sys.argv[2:]
    same = True
    for code in LANGUAGES:
        path = folder / f"language_{code}.ts"
        text = ts_text(code)
        if check:
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                print(f"{path} differs from what the generator writes")
                same = False
        else:
            folder.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
