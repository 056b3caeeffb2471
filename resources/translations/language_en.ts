<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>&amp;Save and Close</source>
        <translation>&amp;Save and Close</translation>
    </message>
    <message>
        <source>S&amp;ave As...</source>
        <translation>S&amp;ave As...</translation>
    </message>
    <message>
        <source>Sa&amp;ve All</source>
        <translation>Sa&amp;ve All</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>C&amp;lose All</source>
        <translation>C&amp;lose All</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Print...</translation>
    </message>
    <message>
        <source>&amp;Copy Settings</source>
        <translation>&amp;Copy Settings</translation>
    </message>
    <message>
        <source>&amp;Paste Settings</source>
        <translation>&amp;Paste Settings</translation>
    </message>
    <message>
        <source>S&amp;ync Settings</source>
        <translation>S&amp;ync Settings</translation>
    </message>
    <message>
        <source>Sync Settings To A&amp;ll</source>
        <translation>Sync Settings To A&amp;ll</translation>
    </message>
    <message>
        <source>Export To API</source>
        <translation>Export To API</translation>
    </message>
    <message>
        <source>&amp;Single View</source>
        <translation>&amp;Single View</translation>
    </message>
    <message>
        <source>&amp;Dual View</source>
        <translation>&amp;Dual View</translation>
    </message>
    <message>
        <source>&amp;6-Up View</source>
        <translation>&amp;6-Up View</translation>
    </message>
    <message>
        <source>&amp;First Image</source>
        <translation>&amp;First Image</translation>
    </message>
    <message>
        <source>&amp;Previous Image</source>
        <translation>&amp;Previous Image</translation>
    </message>
    <message>
        <source>&amp;Next Image</source>
        <translation>&amp;Next Image</translation>
    </message>
    <message>
        <source>&amp;Last Image</source>
        <translation>&amp;Last Image</translation>
    </message>
    <message>
        <source>Face, Blink, Smile Detection</source>
        <translation>Face, Blink, Smile Detection</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>User &amp;Manual</source>
        <translation>User &amp;Manual</translation>
    </message>
    <message>
        <source>Get &amp;Support</source>
        <translation>Get &amp;Support</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Open In External Editor</source>
        <translation>Open In External Editor</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Save All</source>
        <translation>Save All</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Sync All</source>
        <translation>Sync All</translation>
    </message>
    <message>
        <source>Sync Forward</source>
        <translation>Sync Forward</translation>
    </message>
    <message>
        <source>loading...</source>
        <translation>loading...</translation>
    </message>
    <message>
        <source>Syncing: </source>
        <translation>Syncing: </translation>
    </message>
    <message>
        <source>Select one or more files to open</source>
        <translation>Select one or more files to open</translation>
    </message>
    <message>
        <source>Select Source folder</source>
        <translation>Select Source folder</translation>
    </message>
    <message numerus="yes">
        <source>Next Image(s)</source>
        <translation>
            <numerusform>Next Image</numerusform>
            <numerusform>Next Images</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Previous Image(s)</source>
        <translation>
            <numerusform>Previous Image</numerusform>
            <numerusform>Previous Images</numerusform>
        </translation>
    </message>
</context>
</TS>
