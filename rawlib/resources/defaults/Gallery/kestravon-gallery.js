// Index page of a batch web gallery. The page defines galleryarray (one entry per image:
// thumbnail, title, caption, preview and page), style (1 columns, 2 row, 3 grid), cur, th, tw,
// ph, pw and showThumbName, then calls initiate(); checkSize is its resize handler.

var thumbsBox = null;
var previewBox = null;

function galleryText(text) {
  return document.createTextNode(text);
}

function showImage(index) {
  if (!galleryarray || galleryarray.length === 0) return;
  if (index < 1) index = 1;
  if (index > galleryarray.length) index = galleryarray.length;
  cur = index;
  var entry = galleryarray[index - 1];
  var counter = document.getElementById("cur");
  if (counter) counter.innerHTML = String(index);
  if (thumbsBox) {
    var items = thumbsBox.childNodes;
    for (var i = 0; i < items.length; i++)
      items[i].className = (i === index - 1) ? "thumb current" : "thumb";
  }
  if (previewBox) {
    while (previewBox.firstChild) previewBox.removeChild(previewBox.firstChild);
    var link = document.createElement("a");
    link.href = entry[4];
    var image = document.createElement("img");
    image.src = entry[3];
    image.alt = entry[1];
    link.appendChild(image);
    previewBox.appendChild(link);
    var title = document.createElement("div");
    title.id = "previewtitle";
    title.appendChild(galleryText(entry[1]));
    previewBox.appendChild(title);
    var caption = document.createElement("div");
    caption.id = "previewcaption";
    caption.appendChild(galleryText(entry[2]));
    previewBox.appendChild(caption);
  }
}

function makeThumb(index) {
  var entry = galleryarray[index - 1];
  var box = document.createElement("div");
  box.className = "thumb";
  box.style.width = tw + "px";
  var image = document.createElement("img");
  image.src = entry[0];
  image.alt = entry[1];
  image.style.maxWidth = tw + "px";
  image.style.maxHeight = th + "px";
  box.appendChild(image);
  if (showThumbName) {
    var name = document.createElement("div");
    name.className = "thumbname";
    name.appendChild(galleryText(entry[1]));
    box.appendChild(name);
  }
  box.onclick = function () { showImage(index); };
  return box;
}

function checkSize() {
  if (!previewBox) return;
  var room = window.innerWidth - 48;
  if (style === 1 && thumbsBox) room -= thumbsBox.offsetWidth + 16;
  previewBox.style.maxWidth = Math.max(100, Math.min(pw, room)) + "px";
  previewBox.style.maxHeight = (ph + 80) + "px";
}

function requestedImage() {
  var match = /[?&]image=(\d+)/.exec(window.location.search);
  return match ? parseInt(match[1], 10) : cur;
}

function initiate() {
  var total = document.getElementById("total");
  if (total) total.innerHTML = String(galleryarray.length);
  var counter = document.getElementById("counter");
  if (counter && galleryarray.length === 0) counter.style.display = "none";
  thumbsBox = document.createElement("div");
  thumbsBox.id = "thumbs";
  thumbsBox.className = "style" + style;
  for (var i = 1; i <= galleryarray.length; i++) thumbsBox.appendChild(makeThumb(i));
  previewBox = document.createElement("div");
  previewBox.id = "preview";
  var script = document.getElementsByTagName("script");
  var anchor = script[script.length - 1];
  anchor.parentNode.insertBefore(thumbsBox, anchor);
  anchor.parentNode.insertBefore(previewBox, anchor);
  document.onkeydown = function (event) {
    var key = (event || window.event).keyCode;
    if (key === 37 || key === 38) showImage(cur - 1);
    else if (key === 39 || key === 40) showImage(cur + 1);
    else if (key === 36) showImage(1);
    else if (key === 35) showImage(galleryarray.length);
    else return true;
    return false;
  };
  showImage(requestedImage());
  checkSize();
}
