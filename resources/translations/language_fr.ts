<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Édition</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Affichage</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>&amp;Ouvrir...</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Enregistrer</translation>
    </message>
    <message>
        <source>&amp;Save and Close</source>
        <translation>Enregistrer et &amp;fermer</translation>
    </message>
    <message>
        <source>S&amp;ave As...</source>
        <translation>Enregistrer &amp;sous...</translation>
    </message>
    <message>
        <source>Sa&amp;ve All</source>
        <translation>Tout en&amp;registrer</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Fermer</translation>
    </message>
    <message>
        <source>C&amp;lose All</source>
        <translation>Tout fer&amp;mer</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Imprimer...</translation>
    </message>
    <message>
        <source>&amp;Copy Settings</source>
        <translation>&amp;Copier les réglages</translation>
    </message>
    <message>
        <source>&amp;Paste Settings</source>
        <translation>Co&amp;ller les réglages</translation>
    </message>
    <message>
        <source>S&amp;ync Settings</source>
        <translation>S&amp;ynchroniser les réglages</translation>
    </message>
    <message>
        <source>Sync Settings To A&amp;ll</source>
        <translation>Synchroniser les réglages sur &amp;tout</translation>
    </message>
    <message>
        <source>Export To API</source>
        <translation>Exporter vers l'API</translation>
    </message>
    <message>
        <source>&amp;Single View</source>
        <translation>Vue &amp;simple</translation>
    </message>
    <message>
        <source>&amp;Dual View</source>
        <translation>Vue &amp;double</translation>
    </message>
    <message>
        <source>&amp;6-Up View</source>
        <translation>Vue &amp;6 images</translation>
    </message>
    <message>
        <source>&amp;First Image</source>
        <translation>&amp;Première image</translation>
    </message>
    <message>
        <source>&amp;Previous Image</source>
        <translation>Image &amp;précédente</translation>
    </message>
    <message>
        <source>&amp;Next Image</source>
        <translation>Image &amp;suivante</translation>
    </message>
    <message>
        <source>&amp;Last Image</source>
        <translation>&amp;Dernière image</translation>
    </message>
    <message>
        <source>Face, Blink, Smile Detection</source>
        <translation>Détection des visages, clignements et sourires</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>À &amp;propos</translation>
    </message>
    <message>
        <source>User &amp;Manual</source>
        <translation>&amp;Manuel d'utilisation</translation>
    </message>
    <message>
        <source>Get &amp;Support</source>
        <translation>Obtenir de l'&amp;aide</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Rétablir</translation>
    </message>
    <message>
        <source>Open In External Editor</source>
        <translation>Ouvrir dans un éditeur externe</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Save All</source>
        <translation>Tout enregistrer</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>Sync All</source>
        <translation>Tout synchroniser</translation>
    </message>
    <message>
        <source>Sync Forward</source>
        <translation>Synchroniser la suite</translation>
    </message>
    <message>
        <source>loading...</source>
        <translation>chargement...</translation>
    </message>
    <message>
        <source>Syncing: </source>
        <translation>Synchronisation : </translation>
    </message>
    <message>
        <source>Select one or more files to open</source>
        <translation>Choisissez un ou plusieurs fichiers à ouvrir</translation>
    </message>
    <message>
        <source>Select Source folder</source>
        <translation>Choisissez le dossier source</translation>
    </message>
    <message numerus="yes">
        <source>Next Image(s)</source>
        <translation>
            <numerusform>Image suivante</numerusform>
            <numerusform>Images suivantes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Previous Image(s)</source>
        <translation>
            <numerusform>Image précédente</numerusform>
            <numerusform>Images précédentes</numerusform>
        </translation>
    </message>
</context>
</TS>
