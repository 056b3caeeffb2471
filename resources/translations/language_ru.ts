<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Правка</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Вид</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Справка</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>&amp;Открыть...</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Сохранить</translation>
    </message>
    <message>
        <source>&amp;Save and Close</source>
        <translation>Сохранить и &amp;закрыть</translation>
    </message>
    <message>
        <source>S&amp;ave As...</source>
        <translation>Сохранить &amp;как...</translation>
    </message>
    <message>
        <source>Sa&amp;ve All</source>
        <translation>Сохранить &amp;все</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Закрыть</translation>
    </message>
    <message>
        <source>C&amp;lose All</source>
        <translation>Закрыть в&amp;се</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Печать...</translation>
    </message>
    <message>
        <source>&amp;Copy Settings</source>
        <translation>&amp;Копировать настройки</translation>
    </message>
    <message>
        <source>&amp;Paste Settings</source>
        <translation>&amp;Вставить настройки</translation>
    </message>
    <message>
        <source>S&amp;ync Settings</source>
        <translation>С&amp;инхронизировать настройки</translation>
    </message>
    <message>
        <source>Sync Settings To A&amp;ll</source>
        <translation>Синхронизировать настройки для &amp;всех</translation>
    </message>
    <message>
        <source>Export To API</source>
        <translation>Экспорт для API</translation>
    </message>
    <message>
        <source>&amp;Single View</source>
        <translation>&amp;Одиночный вид</translation>
    </message>
    <message>
        <source>&amp;Dual View</source>
        <translation>&amp;Двойной вид</translation>
    </message>
    <message>
        <source>&amp;6-Up View</source>
        <translation>Вид &amp;6 снимков</translation>
    </message>
    <message>
        <source>&amp;First Image</source>
        <translation>&amp;Первый снимок</translation>
    </message>
    <message>
        <source>&amp;Previous Image</source>
        <translation>П&amp;редыдущий снимок</translation>
    </message>
    <message>
        <source>&amp;Next Image</source>
        <translation>&amp;Следующий снимок</translation>
    </message>
    <message>
        <source>&amp;Last Image</source>
        <translation>П&amp;оследний снимок</translation>
    </message>
    <message>
        <source>Face, Blink, Smile Detection</source>
        <translation>Обнаружение лиц, моргания и улыбок</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;О программе</translation>
    </message>
    <message>
        <source>User &amp;Manual</source>
        <translation>&amp;Руководство</translation>
    </message>
    <message>
        <source>Get &amp;Support</source>
        <translation>&amp;Поддержка</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Отменить</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Повторить</translation>
    </message>
    <message>
        <source>Open In External Editor</source>
        <translation>Открыть во внешнем редакторе</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Save All</source>
        <translation>Сохранить все</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>Sync All</source>
        <translation>Синхронизировать все</translation>
    </message>
    <message>
        <source>Sync Forward</source>
        <translation>Синхронизировать далее</translation>
    </message>
    <message>
        <source>loading...</source>
        <translation>загрузка...</translation>
    </message>
    <message>
        <source>Syncing: </source>
        <translation>Синхронизация: </translation>
    </message>
    <message>
        <source>Select one or more files to open</source>
        <translation>Выберите один или несколько файлов</translation>
    </message>
    <message>
        <source>Select Source folder</source>
        <translation>Выберите исходную папку</translation>
    </message>
    <message numerus="yes">
        <source>Next Image(s)</source>
        <translation>
            <numerusform>Следующий снимок</numerusform>
            <numerusform>Следующие снимки</numerusform>
            <numerusform>Следующие снимки</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Previous Image(s)</source>
        <translation>
            <numerusform>Предыдущий снимок</numerusform>
            <numerusform>Предыдущие снимки</numerusform>
            <numerusform>Предыдущие снимки</numerusform>
        </translation>
    </message>
</context>
</TS>
