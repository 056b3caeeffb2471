// Image page of a batch web gallery. The page calls listenKey() and defines image, its number in
// the gallery; the arrow keys follow the links of the elements "prev" and "next", Home and End
// go back to the index at this image.

function followLink(id) {
  var box = document.getElementById(id);
  if (!box) return false;
  var links = box.getElementsByTagName("a");
  if (links.length === 0) return false;
  window.location.href = links[0].href;
  return true;
}

function backToIndex() {
  var number = (typeof image === "number") ? image : 1;
  window.location.href = "../index.html?image=" + number;
}

function listenKey() {
  document.onkeydown = function (event) {
    var key = (event || window.event).keyCode;
    if (key === 37 || key === 38) return !followLink("prev");
    if (key === 39 || key === 40) return !followLink("next");
    if (key === 36 || key === 35 || key === 27) { backToIndex(); return false; }
    return true;
  };
}
